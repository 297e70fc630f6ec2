/*
 * Converts the program state to and from a flat byte record in which a field is known by its
 * position alone. Decoding walks the StateField values, looks up each one's kind in a table and
 * reads it through one shared StateReader, stopping at the first short read. Encoding is a
 * written-out sequence of calls that does not use the table, so a change to a field's order or
 * width must be made on both sides.
 */
#include "app/core/ProgramState.h"

#include <cmath>
#include <limits>

#include "livedata/core/Int32Stream.h"
#include "platform/Exceptions.h"

namespace appcore {
namespace {

// The field member serves the compile-time order check; lookups use only the row's index.
struct FieldInfo {
    StateField field;
    FieldKind kind;
    const char* name;
};

// File order; the index of each row is its StateField.
constexpr FieldInfo kFields[kStateFieldCount] = {
    {StateField::FLanguage, FieldKind::Byte, "FLanguage"},
    {StateField::ComboBoxO2, FieldKind::ItemIndex, "ComboBoxO2"},
    {StateField::ComboBoxO2Output, FieldKind::ItemIndex, "ComboBoxO2Output"},
    {StateField::ComboBoxAutoCorrType, FieldKind::ItemIndex, "ComboBoxAutoCorrType"},
    {StateField::ComboBoxTpsSetup, FieldKind::ItemIndex, "ComboBoxTpsSetup"},
    {StateField::VFall_rb, FieldKind::Checked, "VFall_rb"},
    {StateField::MafPulsations_nbox, FieldKind::Number, "MafPulsations_nbox"},
    {StateField::Fast_nbox, FieldKind::Number, "Fast_nbox"},
    {StateField::Fine_nbox, FieldKind::Number, "Fine_nbox"},
    {StateField::ForcedIdleRpm_nbox, FieldKind::Number, "ForcedIdleRpm_nbox"},
    {StateField::ForcedIdleTps_nbox, FieldKind::Number, "ForcedIdleTps_nbox"},
    {StateField::O2Ref_numbox, FieldKind::Number, "O2Ref_numbox"},
    {StateField::O2Offset_numbox, FieldKind::Number, "O2Offset_numbox"},
    {StateField::DashChart, FieldKind::Visible, "DashChart"},
    {StateField::FTabGrid, FieldKind::Block, "FTabGrid"},
    {StateField::FDeviceAddress, FieldKind::ZString, "FDeviceAddress"},
    {StateField::FTpsMinPoint, FieldKind::Byte, "FTpsMinPoint"},
    {StateField::FTpsMaxPoint, FieldKind::Byte, "FTpsMaxPoint"},
    {StateField::FKickDownPoint, FieldKind::Byte, "FKickDownPoint"},
    {StateField::Min_ComboBox, FieldKind::ItemIndex, "Min_ComboBox"},
    {StateField::Max_ComboBox, FieldKind::ItemIndex, "Max_ComboBox"},
};

// KindOf and NameOf index the table directly, so a misplaced row would give a field the wrong kind
// and name. A missing row is caught as well: the array's last element would then be zero-filled
// and read as FLanguage.
constexpr bool FieldsInOrder() {
    for (int i = 0; i < kStateFieldCount; ++i)
        if (static_cast<int>(kFields[i].field) != i) return false;
    return true;
}
static_assert(FieldsInOrder());

// Fills only the member the kind uses, number or bytes. A read error passes straight through, so a
// half-read field is never returned.
FieldValue ReadField(StateReader& in, StateField field, size_t gridBlockSize) {
    FieldValue v{field, 0, {}};
    switch (KindOf(field)) {
        case FieldKind::Byte: v.number = in.ReadByte(); break;
        case FieldKind::ItemIndex: v.number = in.ReadItemIndex(); break;
        case FieldKind::Checked: v.number = in.ReadIsChecked() ? 1 : 0; break;
        case FieldKind::Number: v.number = in.ReadInt32(); break;
        // All four bytes count: a stored 256 is visible, though its low byte is 0.
        case FieldKind::Visible: v.number = in.ReadInt32() != 0 ? 1 : 0; break;
        // The file holds no length for the block, so gridBlockSize must equal the size that was
        // written, or every later field is read from the wrong place.
        case FieldKind::Block: v.bytes = in.ReadBlock(gridBlockSize); break;
        case FieldKind::ZString: {
            std::string text = in.ReadZString();
            v.bytes.assign(text.begin(), text.end());
            break;
        }
    }
    return v;
}

}  // namespace

// The index is not checked, so the field must be one of the named enumerators.
FieldKind KindOf(StateField field) { return kFields[static_cast<int>(field)].kind; }
std::string_view NameOf(StateField field) { return kFields[static_cast<int>(field)].name; }

const uint8_t* StateReader::Take(size_t count) {
    // Comparing with the bytes left avoids the overflow that pos_ + count could have; the
    // subtraction cannot wrap because pos_ never exceeds size_. The throw comes before pos_ moves,
    // so a failed Take consumes nothing.
    if (size_ - pos_ < count) live::ThrowReadError();
    // Points into the caller's buffer, which must outlive the reader.
    const uint8_t* p = data_ + pos_;
    pos_ += count;
    return p;
}

uint8_t StateReader::ReadByte() { return *Take(1); }
int StateReader::ReadItemIndex() { return ReadByte(); }
bool StateReader::ReadIsChecked() { return ReadByte() != 0; }
int32_t StateReader::ReadInt32() { return live::UnpackInt32(Take(4)); }

std::vector<uint8_t> StateReader::ReadBlock(size_t count) {
    const uint8_t* p = Take(count);
    return std::vector<uint8_t>(p, p + count);
}

std::string StateReader::ReadZString() {
    // One byte at a time up to the zero; a text cut off by the end of the file is no text.
    const size_t start = pos_;
    std::string text;
    try {
        for (uint8_t b; (b = ReadByte()) != 0;) text.push_back(static_cast<char>(b));
    } catch (...) {
        // The ReadByte calls have already moved the position, unlike the other readers, whose
        // single Take fails before moving it.
        pos_ = start;
        throw;
    }
    return text;
}

DecodeResult DecodeProgramState(const uint8_t* data, size_t size, size_t gridBlockSize) {
    DecodeResult result;
    StateReader in(data, size);
    for (int i = 0; i < kStateFieldCount; ++i) {
        const auto field = static_cast<StateField>(i);
        // Noted before the read so that a failure can report the field's start. A 40-byte file
        // with the default block size gives fourteen fields and a failure at FTabGrid, offset 38.
        const size_t start = in.Position();
        try {
            result.fields.push_back(ReadField(in, field, gridBlockSize));
        } catch (const plat::Exception& e) {
            result.failure = ReadFailure{field, start, e.Message()};
            break;
        }
    }
    return result;
}

void WriteByte(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void WriteItemIndex(std::vector<uint8_t>& out, int itemIndex) {
    // Keeps the low byte only, so an index above 255 does not survive: 300 is stored as 44.
    out.push_back(static_cast<uint8_t>(itemIndex & 0xFF));
}

void WriteIsChecked(std::vector<uint8_t>& out, bool checked) { out.push_back(checked ? 1 : 0); }

void WriteInt32(std::vector<uint8_t>& out, int32_t value) {
    auto b = live::PackInt32(value);
    out.insert(out.end(), b.begin(), b.end());
}

void WriteNumber(std::vector<uint8_t>& out, double value) {
    // A float-to-int conversion out of range is undefined; no box holds such a value, but
    // the file must not depend on that.
    int32_t v = 0;
    // NaN has to be tested first: it fails both range comparisons and would otherwise reach the
    // cast.
    if (std::isnan(value))
        v = 0;
    else if (value >= 2147483647.0)
        v = std::numeric_limits<int32_t>::max();
    else if (value <= -2147483648.0)
        v = std::numeric_limits<int32_t>::min();
    else
        v = static_cast<int32_t>(std::trunc(value));
    WriteInt32(out, v);
}

void WriteZString(std::vector<uint8_t>& out, std::string_view text) {
    // A zero inside the text would end it early on reading and shift every later field.
    text = text.substr(0, text.find('\0'));
    // Without a zero in the text, find gives npos and substr keeps it whole. An empty text writes
    // the terminator alone.
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

std::vector<uint8_t> EncodeProgramState(const ProgramState& s) {
    std::vector<uint8_t> out;
    // 44 is the 38 bytes before the grid, the address's zero byte, three points and two item
    // indexes. It only saves reallocations; the output does not depend on it.
    out.reserve(44 + s.gridBlock.size() + s.deviceAddress.size());
    // From here on the calls must follow the order of StateField, each with the width ReadField
    // expects.
    WriteByte(out, s.language);
    WriteItemIndex(out, s.comboBoxO2);
    WriteItemIndex(out, s.comboBoxO2Output);
    WriteItemIndex(out, s.comboBoxAutoCorrType);
    WriteItemIndex(out, s.comboBoxTpsSetup);
    WriteIsChecked(out, s.vFallChecked);
    WriteNumber(out, s.mafPulsations);
    WriteNumber(out, s.fast);
    WriteNumber(out, s.fine);
    WriteNumber(out, s.forcedIdleRpm);
    WriteNumber(out, s.forcedIdleTps);
    WriteNumber(out, s.o2Ref);
    WriteNumber(out, s.o2Offset);
    WriteInt32(out, s.dashChartVisible ? 1 : 0);
    // Appended as it is, with no length. Its size must match the one given to the decoder, 3006 by
    // default.
    out.insert(out.end(), s.gridBlock.begin(), s.gridBlock.end());
    WriteZString(out, s.deviceAddress);
    WriteByte(out, s.tpsMinPoint);
    WriteByte(out, s.tpsMaxPoint);
    WriteByte(out, s.kickDownPoint);
    WriteItemIndex(out, s.minComboBox);
    WriteItemIndex(out, s.maxComboBox);
    return out;
}

}  // namespace appcore
