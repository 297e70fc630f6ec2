/*
 * Pins the byte layout of the saved program state and how it is read back. A ProgramState is
 * encoded to a flat record with no tags or lengths, so each field is found only by the widths of
 * those before it; decoding gives a list of field values in file order and, when the data ends
 * early, the field and offset where it stopped. Two sample states feed most tests: one with design
 * values, one meant to expose swapped fields. Find, Number and Text pick single fields out of a
 * decoded result. The last tests check the field table and the low-level reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/core/ProgramState.h"
#include "platform/Exceptions.h"

using namespace appcore;

namespace {

constexpr size_t G = kGridBlockSize;

std::vector<uint8_t> GridBlock() {
    std::vector<uint8_t> block(G);
    // Neighbouring bytes differ, so a block read from a shifted offset does not match. The cast
    // wraps modulo 256: index 0 gives 3, index 1 gives 10, index 37 gives 262, stored as 6.
    for (size_t i = 0; i < G; ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    return block;
}

// Every control at its design value, the first-start address and TPS points.
ProgramState DesignState() {
    ProgramState s;
    s.language = 0;
    s.comboBoxO2 = s.comboBoxO2Output = s.comboBoxAutoCorrType = s.comboBoxTpsSetup = 0;
    s.vFallChecked = false;
    s.mafPulsations = 10;
    s.fast = 2;
    s.fine = 4;
    s.forcedIdleRpm = 1500;
    s.forcedIdleTps = 2;
    s.o2Ref = 25;
    s.o2Offset = 0;
    s.dashChartVisible = true;
    s.gridBlock = GridBlock();
    // Its 15 characters are the 15 in the size check of the design-value test.
    s.deviceAddress = "UNKNOWN_ADDRESS";
    s.tpsMinPoint = 0;
    s.tpsMaxPoint = 255;
    s.kickDownPoint = 255;
    s.minComboBox = 3;
    s.maxComboBox = 6;
    return s;
}

// A value in every field that differs from the design state and from its neighbours.
ProgramState EveryFieldSet() {
    ProgramState s;
    s.language = 1;
    s.comboBoxO2 = 3;
    s.comboBoxO2Output = 2;
    s.comboBoxAutoCorrType = 1;
    s.comboBoxTpsSetup = 1;
    s.vFallChecked = true;
    s.mafPulsations = 17;
    s.fast = 5;
    s.fine = 9;
    s.forcedIdleRpm = 2100;
    s.forcedIdleTps = 7;
    s.o2Ref = 147;
    // Negative on purpose: the round trip fails if the sign is lost among the four bytes.
    s.o2Offset = -3;
    s.dashChartVisible = false;
    s.gridBlock = GridBlock();
    // Changed first and last bytes show a block that is cut or shifted at either end, and keep
    // this grid distinct from the design one.
    s.gridBlock.front() = 0xAB;
    s.gridBlock.back() = 0xCD;
    s.deviceAddress = "00:1A:7D:DA:71:13";
    s.tpsMinPoint = 31;
    s.tpsMaxPoint = 222;
    s.kickDownPoint = 240;
    s.minComboBox = 8;
    s.maxComboBox = 1;
    return s;
}

// Does no range check: from + n must not pass the end of b. Tests that slice near the end
// therefore assert the size first.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t n) {
    return std::vector<uint8_t>(b.begin() + static_cast<long>(from),
                                b.begin() + static_cast<long>(from + n));
}

// Linear search for the first entry of field f. The pointer leads into r.fields, so it is valid
// only while r lives; null means decoding did not deliver the field.
const FieldValue* Find(const DecodeResult& r, StateField f) {
    for (const auto& v : r.fields)
        if (v.field == f) return &v;
    return nullptr;
}

// A missing field is reported by name and the test goes on, so a value must still be returned.
// -999 is used by no sample state, which keeps it from passing as a real reading.
int32_t Number(const DecodeResult& r, StateField f) {
    const FieldValue* v = Find(r, f);
    EXPECT_NE(v, nullptr) << NameOf(f);
    return v ? v->number : -999;
}

// The text is built from the byte range, not from a C string, so a zero wrongly left inside it
// would show up as extra length.
std::string Text(const DecodeResult& r, StateField f) {
    const FieldValue* v = Find(r, f);
    EXPECT_NE(v, nullptr) << NameOf(f);
    return v ? std::string(v->bytes.begin(), v->bytes.end()) : std::string();
}

}  // namespace

TEST(ProgramStateEncode, DesignValuesGiveTheDocumentedBytes) {
    const auto bytes = EncodeProgramState(DesignState());
    const std::vector<uint8_t> head = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // language, four combo boxes, VFall_rb
        0x0A, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
        0xDC, 0x05, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00};
    // 38 bytes stand before the grid, then come G grid bytes, 15 address characters, one closing
    // zero and 5 single bytes: 38 + G + 15 + 1 + 5 = 44 + G + 15. The assertion stops the test
    // before the slices below could run past a shorter record.
    ASSERT_EQ(bytes.size(), 44 + G + 15);
    EXPECT_EQ(Slice(bytes, 0, 34), head);
    // The visible flag takes four bytes, unlike the one-byte VFall_rb, so the grid starts at 34 +
    // 4 = 38.
    EXPECT_EQ(Slice(bytes, 34, 4), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, 38, G), GridBlock());
    // The leading 0x00 is the TPS minimum, not the zero that closes the address; that one lies
    // just before this slice.
    EXPECT_EQ(Slice(bytes, bytes.size() - 5, 5), (std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0x03, 0x06}));
}

// Number boxes: the value truncated toward zero, four bytes low first, read back as is.
TEST(ProgramStateEncode, NumberBoxValues) {
    struct Case {
        double shown;
        std::vector<uint8_t> stored;
        int32_t read;
    };
    // Fractions are dropped, not rounded: -2.5 becomes -2, stored as FE FF FF FF, and 1500.99
    // becomes 1500, which is 0x05DC, stored as DC 05. Values beyond the 32-bit range stop at its
    // nearest end, and NaN becomes 0.
    const Case cases[] = {
        {-3, {0xFD, 0xFF, 0xFF, 0xFF}, -3},
        {10.7, {0x0A, 0x00, 0x00, 0x00}, 10},
        {-2.5, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {-0.9, {0x00, 0x00, 0x00, 0x00}, 0},
        {1500.99, {0xDC, 0x05, 0x00, 0x00}, 1500},
        {1e12, {0xFF, 0xFF, 0xFF, 0x7F}, std::numeric_limits<int32_t>::max()},
        {-1e12, {0x00, 0x00, 0x00, 0x80}, std::numeric_limits<int32_t>::min()},
        {std::nan(""), {0x00, 0x00, 0x00, 0x00}, 0},
    };
    for (const Case& c : cases) {
        ProgramState s = DesignState();
        s.o2Offset = c.shown;
        const auto bytes = EncodeProgramState(s);
        // Six single bytes and six four-byte numbers come first: 6 + 6 * 4 = 30.
        EXPECT_EQ(Slice(bytes, 30, 4), c.stored) << c.shown;
        EXPECT_EQ(Number(DecodeProgramState(bytes), StateField::O2Offset_numbox), c.read) << c.shown;
    }
}

TEST(ProgramStateEncode, DeviceAddressIsItsBytesAndOneZero) {
    struct Case {
        std::string address;
        std::vector<uint8_t> stored;
        std::string read;
    };
    const std::string unknown = "UNKNOWN_ADDRESS";
    std::vector<uint8_t> unknownBytes(unknown.begin(), unknown.end());
    unknownBytes.push_back(0);
    // The length 5 in the last case is needed to get the zero and "CD" into the string at all.
    // Only "AB" and one zero may be written; writing all five characters would make the reader end
    // the text early and take 'C' for the TPS minimum.
    const Case cases[] = {
        {unknown, unknownBytes, unknown},
        {"", {0}, ""},
        {"\xC4:\xFF", {0xC4, ':', 0xFF, 0}, "\xC4:\xFF"},  // Latin-1 bytes as they are
        {std::string("AB\0CD", 5), {'A', 'B', 0}, "AB"},   // a zero ends the text
    };
    for (const Case& c : cases) {
        ProgramState s = DesignState();
        s.deviceAddress = c.address;
        const auto bytes = EncodeProgramState(s);
        // Here the stored bytes already include the closing zero, so the fixed part is 38 + 5 =
        // 43. An empty address still takes one byte.
        ASSERT_EQ(bytes.size(), 43 + G + c.stored.size());
        EXPECT_EQ(Slice(bytes, 38 + G, c.stored.size()), c.stored);
        const DecodeResult r = DecodeProgramState(bytes);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(Text(r, StateField::FDeviceAddress), c.read);
        EXPECT_EQ(Number(r, StateField::Max_ComboBox), 6);  // the fields after it stay in place
    }
}

// No selection is -1 in the state but one byte in the file, and it is read back unsigned: code
// that applies a loaded index sees 255, not -1. The second and the last byte of the record are
// checked.
TEST(ProgramStateEncode, ComboWithoutSelectionIs255) {
    ProgramState s = DesignState();
    s.comboBoxO2 = -1;
    s.maxComboBox = -1;
    const auto bytes = EncodeProgramState(s);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes.back(), 0xFF);
    const DecodeResult r = DecodeProgramState(bytes);
    EXPECT_EQ(Number(r, StateField::ComboBoxO2), 255);
    EXPECT_EQ(Number(r, StateField::Max_ComboBox), 255);
}

TEST(ProgramStateDecode, RoundTripOfEveryField) {
    const ProgramState s = EveryFieldSet();
    const auto bytes = EncodeProgramState(s);
    const DecodeResult r = DecodeProgramState(bytes);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.fields.size(), static_cast<size_t>(kStateFieldCount));
    // Position in the list equals the enum value. The short-file test depends on this when it
    // turns a count of fields into the field that failed.
    for (int i = 0; i < kStateFieldCount; ++i) EXPECT_EQ(r.fields[i].field, static_cast<StateField>(i));

    EXPECT_EQ(Number(r, StateField::FLanguage), 1);
    EXPECT_EQ(Number(r, StateField::ComboBoxO2), 3);
    EXPECT_EQ(Number(r, StateField::ComboBoxO2Output), 2);
    EXPECT_EQ(Number(r, StateField::ComboBoxAutoCorrType), 1);
    EXPECT_EQ(Number(r, StateField::ComboBoxTpsSetup), 1);
    EXPECT_EQ(Number(r, StateField::VFall_rb), 1);
    EXPECT_EQ(Number(r, StateField::MafPulsations_nbox), 17);
    EXPECT_EQ(Number(r, StateField::Fast_nbox), 5);
    EXPECT_EQ(Number(r, StateField::Fine_nbox), 9);
    EXPECT_EQ(Number(r, StateField::ForcedIdleRpm_nbox), 2100);
    EXPECT_EQ(Number(r, StateField::ForcedIdleTps_nbox), 7);
    EXPECT_EQ(Number(r, StateField::O2Ref_numbox), 147);
    EXPECT_EQ(Number(r, StateField::O2Offset_numbox), -3);
    EXPECT_EQ(Number(r, StateField::DashChart), 0);
    ASSERT_NE(Find(r, StateField::FTabGrid), nullptr);
    EXPECT_EQ(Find(r, StateField::FTabGrid)->bytes, s.gridBlock);
    EXPECT_EQ(Text(r, StateField::FDeviceAddress), "00:1A:7D:DA:71:13");
    EXPECT_EQ(Number(r, StateField::FTpsMinPoint), 31);
    EXPECT_EQ(Number(r, StateField::FTpsMaxPoint), 222);
    EXPECT_EQ(Number(r, StateField::FKickDownPoint), 240);
    EXPECT_EQ(Number(r, StateField::Min_ComboBox), 8);
    EXPECT_EQ(Number(r, StateField::Max_ComboBox), 1);
}

// What a load applies, saved again, gives the same file; so two saves of an unchanged form
// are identical.
TEST(ProgramStateDecode, SaveOfWhatWasLoadedGivesTheSameBytes) {
    for (const ProgramState& s : {DesignState(), EveryFieldSet()}) {
        const auto bytes = EncodeProgramState(s);
        const DecodeResult r = DecodeProgramState(bytes);
        ASSERT_TRUE(r.ok());
        // All 21 fields have to be assigned below. One left out would keep its initial value, and
        // the comparison could then fail although decoding is right.
        ProgramState again;
        again.language = static_cast<uint8_t>(Number(r, StateField::FLanguage));
        again.comboBoxO2 = Number(r, StateField::ComboBoxO2);
        again.comboBoxO2Output = Number(r, StateField::ComboBoxO2Output);
        again.comboBoxAutoCorrType = Number(r, StateField::ComboBoxAutoCorrType);
        again.comboBoxTpsSetup = Number(r, StateField::ComboBoxTpsSetup);
        // Flags come back as numbers, so they are compared with 0 to get the bool the state holds.
        again.vFallChecked = Number(r, StateField::VFall_rb) != 0;
        again.mafPulsations = Number(r, StateField::MafPulsations_nbox);
        again.fast = Number(r, StateField::Fast_nbox);
        again.fine = Number(r, StateField::Fine_nbox);
        again.forcedIdleRpm = Number(r, StateField::ForcedIdleRpm_nbox);
        again.forcedIdleTps = Number(r, StateField::ForcedIdleTps_nbox);
        again.o2Ref = Number(r, StateField::O2Ref_numbox);
        again.o2Offset = Number(r, StateField::O2Offset_numbox);
        again.dashChartVisible = Number(r, StateField::DashChart) != 0;
        again.gridBlock = Find(r, StateField::FTabGrid)->bytes;
        again.deviceAddress = Text(r, StateField::FDeviceAddress);
        again.tpsMinPoint = static_cast<uint8_t>(Number(r, StateField::FTpsMinPoint));
        again.tpsMaxPoint = static_cast<uint8_t>(Number(r, StateField::FTpsMaxPoint));
        again.kickDownPoint = static_cast<uint8_t>(Number(r, StateField::FKickDownPoint));
        again.minComboBox = Number(r, StateField::Min_ComboBox);
        again.maxComboBox = Number(r, StateField::Max_ComboBox);
        EXPECT_EQ(EncodeProgramState(again), bytes);
    }
}

TEST(ProgramStateDecode, ZeroLengthFileFailsAtTheFirstByte) {
    // With length 0 there is nothing to read, so a null pointer must be accepted and end in an
    // ordinary failure report, not an exception.
    const DecodeResult r = DecodeProgramState(nullptr, 0);
    EXPECT_TRUE(r.fields.empty());
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->field, StateField::FLanguage);
    EXPECT_EQ(r.failure->offset, 0u);
    EXPECT_EQ(r.failure->error, "Stream read error");
}

TEST(ProgramStateDecode, FileEndingInsideTheAddressKeepsTheFieldsBefore) {
    const auto full = EncodeProgramState(EveryFieldSet());
    // Keeps five characters of the address and no closing zero, so the text never ends.
    const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(38 + G + 5));
    const DecodeResult r = DecodeProgramState(cut);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->field, StateField::FDeviceAddress);
    // The offset is where the cut field starts, 38 + G, not where the data runs out, 43 + G.
    EXPECT_EQ(r.failure->offset, 38 + G);
    // As values count from 0 in file order, the enum value of a field is also the number of fields
    // before it.
    EXPECT_EQ(r.fields.size(), static_cast<size_t>(StateField::FDeviceAddress));
    EXPECT_EQ(Find(r, StateField::FDeviceAddress), nullptr);  // the address stays as it was
    EXPECT_EQ(Number(r, StateField::DashChart), 0);
    EXPECT_EQ(Find(r, StateField::FTabGrid)->bytes, EveryFieldSet().gridBlock);
}

// Every file shorter than the record: the complete fields before its end, as the whole file
// reads them, then the failure at the first field it cuts.
TEST(ProgramStateDecode, EveryShortFileReportsTheFieldsBeforeItsEnd) {
    const auto full = EncodeProgramState(EveryFieldSet());
    const DecodeResult whole = DecodeProgramState(full);
    ASSERT_TRUE(whole.ok());
    // Start offset of each field in the whole file.
    std::vector<size_t> start;
    size_t at = 0;
    for (const FieldValue& v : whole.fields) {
        start.push_back(at);
        // Adds the width of each field as stored: four bytes for numbers and the visible flag, G
        // for the grid, text length plus its closing zero for the address, one byte for the rest.
        // A new field kind of another width needs its own case here.
        switch (KindOf(v.field)) {
            case FieldKind::Number:
            case FieldKind::Visible: at += 4; break;
            case FieldKind::Block: at += G; break;
            case FieldKind::ZString: at += v.bytes.size() + 1; break;
            default: at += 1;
        }
    }
    // The widths must add up to the file size; otherwise the start offsets, and all expectations
    // built on them, would be wrong.
    ASSERT_EQ(at, full.size());

    for (size_t len = 0; len < full.size(); ++len) {
        const DecodeResult r = DecodeProgramState(full.data(), len);
        ASSERT_TRUE(r.failure) << len;
        // Counts the fields that end at or before len, a field ending where the next one starts.
        // For len 8 the starts run 0 to 6, then 10, so six fields are complete and the failure is
        // the number at offset 6. The last field never counts, as len stays below the full size.
        size_t complete = 0;
        while (complete + 1 < start.size() && start[complete + 1] <= len) ++complete;
        // Must stop the test on a mismatch, since the loop below indexes r.fields up to this
        // count.
        ASSERT_EQ(r.fields.size(), complete) << len;
        for (size_t i = 0; i < complete; ++i) {
            EXPECT_EQ(r.fields[i].field, whole.fields[i].field) << len;
            // Number and bytes are both compared whatever the kind, so the member a kind does not
            // use has to match too.
            EXPECT_EQ(r.fields[i].number, whole.fields[i].number) << len;
            EXPECT_EQ(r.fields[i].bytes, whole.fields[i].bytes) << len;
        }
        EXPECT_EQ(r.failure->field, static_cast<StateField>(complete)) << len;
        EXPECT_EQ(r.failure->offset, start[complete]) << len;
        EXPECT_EQ(r.failure->error, "Stream read error") << len;
    }
}

TEST(ProgramStateDecode, FlagsReadAnyNonZeroAsSet) {
    auto bytes = EncodeProgramState(DesignState());
    bytes[5] = 0x80;                       // VFall_rb
    bytes[34] = 0;
    // Bytes 00 01 00 00 are 256: the lowest byte is zero, so a reader that looked at it alone
    // would call the chart hidden. Both flags are expected as 1, not as the raw 0x80 or 256.
    bytes[35] = 1;                         // DashChart = 256
    DecodeResult r = DecodeProgramState(bytes);
    EXPECT_EQ(Number(r, StateField::VFall_rb), 1);
    EXPECT_EQ(Number(r, StateField::DashChart), 1);
    bytes[5] = 0;
    bytes[35] = 0;
    r = DecodeProgramState(bytes);
    EXPECT_EQ(Number(r, StateField::VFall_rb), 0);
    EXPECT_EQ(Number(r, StateField::DashChart), 0);
}

TEST(ProgramStateDecode, LanguageByteAndTrailingBytesAsTheyAre) {
    auto bytes = EncodeProgramState(DesignState());
    bytes[0] = 7;  // neither 0 nor 1: the form treats it as Russian
    // One byte beyond the record is no error and must not disturb the last field.
    bytes.push_back(0x55);
    const DecodeResult r = DecodeProgramState(bytes);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(Number(r, StateField::FLanguage), 7);
    EXPECT_EQ(Number(r, StateField::Max_ComboBox), 6);
}

TEST(ProgramStateDecode, GridBlockOfAnotherSize) {
    ProgramState s = DesignState();
    s.gridBlock = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The file does not store the grid size, so the reader has to be told the 10 that was written.
    // With another size the address and everything after it would be read from the wrong place.
    const DecodeResult r = DecodeProgramState(EncodeProgramState(s), 10);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(Find(r, StateField::FTabGrid)->bytes, s.gridBlock);
    EXPECT_EQ(Text(r, StateField::FDeviceAddress), "UNKNOWN_ADDRESS");
}

TEST(ProgramStateFields, NamesAndKindsInFileOrder) {
    struct Row {
        const char* name;
        FieldKind kind;
    };
    // The row index is the enum value, so the order of the rows is the file order. Moving a row,
    // or a field, changes which bytes belong to which control.
    const Row rows[] = {
        {"FLanguage", FieldKind::Byte},
        {"ComboBoxO2", FieldKind::ItemIndex},
        {"ComboBoxO2Output", FieldKind::ItemIndex},
        {"ComboBoxAutoCorrType", FieldKind::ItemIndex},
        {"ComboBoxTpsSetup", FieldKind::ItemIndex},
        {"VFall_rb", FieldKind::Checked},
        {"MafPulsations_nbox", FieldKind::Number},
        {"Fast_nbox", FieldKind::Number},
        {"Fine_nbox", FieldKind::Number},
        {"ForcedIdleRpm_nbox", FieldKind::Number},
        {"ForcedIdleTps_nbox", FieldKind::Number},
        {"O2Ref_numbox", FieldKind::Number},
        {"O2Offset_numbox", FieldKind::Number},
        {"DashChart", FieldKind::Visible},
        {"FTabGrid", FieldKind::Block},
        {"FDeviceAddress", FieldKind::ZString},
        {"FTpsMinPoint", FieldKind::Byte},
        {"FTpsMaxPoint", FieldKind::Byte},
        {"FKickDownPoint", FieldKind::Byte},
        {"Min_ComboBox", FieldKind::ItemIndex},
        {"Max_ComboBox", FieldKind::ItemIndex},
    };
    // Checked first, because the loop reads rows[i] up to kStateFieldCount and a shorter table
    // would be overrun.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(kStateFieldCount));
    for (int i = 0; i < kStateFieldCount; ++i) {
        EXPECT_EQ(NameOf(static_cast<StateField>(i)), rows[i].name);
        EXPECT_EQ(KindOf(static_cast<StateField>(i)), rows[i].kind) << rows[i].name;
    }
}

TEST(StateReader, ShortReadRaisesTheReadErrorAndStaysPut) {
    // One number byte, then two letters with no closing zero.
    const uint8_t data[] = {0x05, 'A', 'B'};
    StateReader in(data, sizeof data);
    EXPECT_EQ(in.ReadByte(), 5);
    // Caught by hand, not with EXPECT_THROW, because the message and the class name are checked as
    // well.
    try {
        in.ReadZString();
        FAIL() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
        EXPECT_EQ(e.ClassName(), "EReadError");
    }
    EXPECT_EQ(in.Position(), 1u);
    // Four bytes are wanted and two are left.
    EXPECT_THROW(in.ReadInt32(), plat::Exception);
    EXPECT_EQ(in.Position(), 1u);
    // Reading both letters now shows that neither failed read used up any data.
    EXPECT_EQ(in.ReadBlock(2), (std::vector<uint8_t>{'A', 'B'}));
}
