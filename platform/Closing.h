// "This object is closing".
//
// An object whose work outlives a call (steps handed to the UI thread, workers that wait
// for it) sets its flag first thing in its destructor; what runs after checks it and does
// nothing once set. A Token shares the flag and outlives the object, so a hand-over still
// queued when the object is gone reads "closing" without touching it. The flag is set also
// when the object goes without setting it. Any thread.
#pragma once

#include <atomic>
#include <memory>

namespace plat {

class ClosingFlag {
public:
    class Token {
    public:
        Token() = default;  // belongs to nothing: always closing
        bool IsSet() const { return !state_ || state_->load(); }

    private:
        friend class ClosingFlag;
        explicit Token(std::shared_ptr<const std::atomic<bool>> state) : state_(std::move(state)) {}
        std::shared_ptr<const std::atomic<bool>> state_;
    };

    ClosingFlag() = default;
    ~ClosingFlag() { Set(); }
    ClosingFlag(const ClosingFlag&) = delete;
    ClosingFlag& operator=(const ClosingFlag&) = delete;

    void Set() { state_->store(true); }
    bool IsSet() const { return state_->load(); }
    Token Share() const { return Token(state_); }

private:
    std::shared_ptr<std::atomic<bool>> state_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace plat
