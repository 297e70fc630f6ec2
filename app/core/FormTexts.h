// The main form's texts in both languages (Qt-free, UTF-8).
//
// The language switch walks MainFormTexts() and sets each control's text by its object
// name, refills each selector of SelectorTexts() with its items (the box keeps the item
// index it had selected), and takes DefaultsText, the sound folder and the hot-key help
// from the functions below. The texts are the system's own, spaces and spellings included.
//
// A language is the form's FLanguage: 1 English, any other value Russian.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace appcore {

inline constexpr uint8_t kRussian = 0;
inline constexpr uint8_t kEnglish = 1;

constexpr bool IsEnglish(uint8_t language) { return language == kEnglish; }

// A control's caption. A text shared by several controls has one row per control.
struct TextRow {
    std::string_view objectName;
    std::string_view english;
    std::string_view russian;

    constexpr std::string_view For(uint8_t language) const {
        return IsEnglish(language) ? english : russian;
    }
};

// The items of a unit selector (combo box), in list order.
struct SelectorRow {
    std::string_view objectName;
    std::span<const std::string_view> english;
    std::span<const std::string_view> russian;

    constexpr std::span<const std::string_view> For(uint8_t language) const {
        return IsEnglish(language) ? english : russian;
    }
};

std::span<const TextRow> MainFormTexts();
std::span<const SelectorRow> SelectorTexts();
// nullptr for a name without a row.
const TextRow* FindMainFormText(std::string_view objectName);
const SelectorRow* FindSelector(std::string_view objectName);

// The text of the table page's defaults button: "Defaults" / "Значения по умолчанию".
std::string_view DefaultsTextFor(uint8_t language);
// FSoundDir, the prefix of the numbered prompts: "Sound/Ru/en" / "Sound/Ru/"; a prompt's
// file is the prefix, the number in decimal and ".mp3".
std::string_view SoundDirFor(uint8_t language);
// The 18 lines of the hot-key help (Memo1), empty lines included.
std::span<const std::string_view> HotKeyLinesFor(uint8_t language);
// The table chart's title while the trained points are edited: "Trained" /
// "Обученные/Trained".
std::string_view TrainedCurveTitleFor(uint8_t language);
// The language button's text: "En" / "Ru".
std::string_view LanguageButtonFor(uint8_t language);
// The toast naming a newly chosen language: "English " / "Русский язык".
std::string_view LanguageToastFor(uint8_t language);

}  // namespace appcore
