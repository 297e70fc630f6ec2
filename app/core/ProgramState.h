// The program-state file config.cfg as a record of bytes (Qt-free).
//
// Layout, in file order; integers are signed 32-bit, low byte first:
//
//   offset  bytes  field (control or form field)     stored as
//   0       1      FLanguage                           the byte (1 English, else Russian)
//   1..4    1 each ComboBoxO2, ComboBoxO2Output,       low byte of the item index
//                  ComboBoxAutoCorrType, ComboBoxTpsSetup   (no selection, -1, gives 255)
//   5       1      VFall_rb                            1 checked, 0 not
//   6..33   4 each MafPulsations_nbox, Fast_nbox,      the box's value truncated toward zero
//                  Fine_nbox, ForcedIdleRpm_nbox,
//                  ForcedIdleTps_nbox, O2Ref_numbox, O2Offset_numbox
//   34      4      DashChart                           1 visible, 0 hidden
//   38      G      FTabGrid                            TTabGrid::SaveToStream's block (3006)
//   38+G    A+1    FDeviceAddress                      Latin-1 bytes, then one zero byte
//   39+G+A  1 each FTpsMinPoint, FTpsMaxPoint,         the byte
//                  FKickDownPoint
//   42+G+A  1 each Min_ComboBox, Max_ComboBox          low byte of the item index
//
// The file is 44 + G + A bytes; it has no signature, version or length: reader and
// writer share the order above.
//
// Saving: the form fills a ProgramState from its controls and fields as they are at that
// moment and writes EncodeProgramState's bytes (through plat::SaveReplacing, so a failed
// save keeps the old file).
//
// Loading: DecodeProgramState returns the fields read, in file order, each complete, and
// where reading stopped when the bytes end before the record is complete. The form walks
// `fields` in order and sets each through its control (so its change handlers run as
// after a user's change, and the grid block, read after the combo boxes, replaces what
// their handlers wrote into the grid); after the grid it writes "Min=" / "Max=" labels
// from the grid's TPS range. Then, if `failure` is set, it reports
// kLoadError2 + failure->error and returns false; the fields already applied keep their
// values (a file that ends inside the address leaves the address as it was). Bytes after
// a complete record are ignored.
//
// No value is checked here: item indexes go to the combo boxes as they are (0..255) and
// number box values are limited only by the boxes' own ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appcore {

// The grid block of the form's 100 x 15 O2 grid: two 4-byte TPS range values and every
// cell but the last row's column 0 as two bytes.
inline constexpr size_t kGridBlockSize = 8 + 2 * (100 * 15 - 1);

// The fields in file order; each names the control or form field it is read into.
enum class StateField : uint8_t {
    FLanguage,
    ComboBoxO2,
    ComboBoxO2Output,
    ComboBoxAutoCorrType,
    ComboBoxTpsSetup,
    VFall_rb,
    MafPulsations_nbox,
    Fast_nbox,
    Fine_nbox,
    ForcedIdleRpm_nbox,
    ForcedIdleTps_nbox,
    O2Ref_numbox,
    O2Offset_numbox,
    DashChart,
    FTabGrid,
    FDeviceAddress,
    FTpsMinPoint,
    FTpsMaxPoint,
    FKickDownPoint,
    Min_ComboBox,
    Max_ComboBox,
};
inline constexpr int kStateFieldCount = static_cast<int>(StateField::Max_ComboBox) + 1;

// How a field is stored and applied.
enum class FieldKind : uint8_t {
    Byte,       // 1 byte into a uint8 form field
    ItemIndex,  // 1 byte: the combo box's item index := 0..255
    Checked,    // 1 byte: the radio button checked := byte != 0
    Number,     // 4 bytes: the number box's value := the integer
    Visible,    // 4 bytes: the control visible := value != 0
    Block,      // the O2 grid's block, loaded with TTabGrid::LoadFromStream
    ZString,    // bytes up to a zero byte: the device address in Latin-1
};

FieldKind KindOf(StateField field);
// The control's object name or the form field's name, e.g. "ComboBoxO2", "FLanguage".
std::string_view NameOf(StateField field);

// One field as read, ready to apply.
struct FieldValue {
    StateField field;
    // Byte, ItemIndex: 0..255. Checked, Visible: 1 or 0 (any non-zero stored value reads
    // as 1). Number: the stored integer.
    int32_t number = 0;
    std::vector<uint8_t> bytes;  // Block: the block as stored; ZString: the text's bytes
                                 // without the terminating zero (Latin-1)
};

// Where reading stopped: the field whose bytes ran out, the offset at which that field
// starts, and the stream's read error text ("Stream read error").
struct ReadFailure {
    StateField field;
    size_t offset = 0;
    std::string error;
};

struct DecodeResult {
    std::vector<FieldValue> fields;  // every complete field before the failure
    std::optional<ReadFailure> failure;
    bool ok() const { return !failure; }
};

// How much of config.cfg a load reads: far more than any record (44 + G + the address),
// so a file we wrote always fits; what lies beyond it is never needed.
inline constexpr int64_t kStateFileReadLimit = 64 * 1024;

DecodeResult DecodeProgramState(const uint8_t* data, size_t size,
                                size_t gridBlockSize = kGridBlockSize);
inline DecodeResult DecodeProgramState(const std::vector<uint8_t>& bytes,
                                       size_t gridBlockSize = kGridBlockSize) {
    return DecodeProgramState(bytes.data(), bytes.size(), gridBlockSize);
}

// Everything a save writes, as the form's controls and fields hold it.
struct ProgramState {
    uint8_t language = 0;          // FLanguage
    int comboBoxO2 = 0;            // item indexes; -1 for a box without a selection
    int comboBoxO2Output = 0;
    int comboBoxAutoCorrType = 0;
    int comboBoxTpsSetup = 0;
    bool vFallChecked = false;     // VFall_rb
    double mafPulsations = 0;      // number box values as shown (10.7 is stored as 10)
    double fast = 0;
    double fine = 0;
    double forcedIdleRpm = 0;
    double forcedIdleTps = 0;
    double o2Ref = 0;
    double o2Offset = 0;
    bool dashChartVisible = false;
    std::vector<uint8_t> gridBlock;  // TTabGrid::SaveToStream's bytes
    std::string deviceAddress;       // Latin-1 bytes (QString::toLatin1); no zero byte in it
    uint8_t tpsMinPoint = 0;
    uint8_t tpsMaxPoint = 0;
    uint8_t kickDownPoint = 0;
    int minComboBox = 0;
    int maxComboBox = 0;
};

std::vector<uint8_t> EncodeProgramState(const ProgramState& state);

// The field readers over the file's bytes. Each consumes its bytes and returns the value,
// or raises plat::Exception("Stream read error", "EReadError") when the bytes end before
// it has all it needs (the position then stays at the field's start).
class StateReader {
public:
    StateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t ReadByte();
    int ReadItemIndex();  // 0..255
    bool ReadIsChecked();
    int32_t ReadInt32();
    std::vector<uint8_t> ReadBlock(size_t count);
    // Bytes up to the first zero byte, which is consumed and not returned.
    std::string ReadZString();

    size_t Position() const { return pos_; }

private:
    const uint8_t* Take(size_t count);

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The field writers, appending to `out`.
void WriteByte(std::vector<uint8_t>& out, uint8_t value);
void WriteItemIndex(std::vector<uint8_t>& out, int itemIndex);  // low byte: -1 gives 255
void WriteIsChecked(std::vector<uint8_t>& out, bool checked);
void WriteInt32(std::vector<uint8_t>& out, int32_t value);
// A number box's value, truncated toward zero (-2.5 gives -2); beyond the 32-bit range
// it saturates, NaN gives 0.
void WriteNumber(std::vector<uint8_t>& out, double value);
// The bytes up to the first zero byte of `text`, then a zero byte.
void WriteZString(std::vector<uint8_t>& out, std::string_view text);

// Message texts of the program-state file's load and save (\n a line break); those
// ending in ":\n" are followed directly by the error's text.
inline constexpr const char* kSaveError0 = "SaveLoadProgramState_SaveError_0:\n";
inline constexpr const char* kSaveError1 =
    "SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving";
inline constexpr const char* kSaveError2 = "SaveLoadProgramState_Save_Error_2:\n";
inline constexpr const char* kLoadError0 = "SaveLoadProgramState_LoadError_0:\n";
inline constexpr const char* kLoadFileNotExist = "SaveLoadProgramState_SaveError_1:\n FILE NOT EXIST\n";
inline constexpr const char* kLoadError2 = "SaveLoadProgramState_LoadError_2:\n";

}  // namespace appcore
