#pragma once

// What a camera alarm triggers (output 1, recording, snapshots, e-mail, FTP and, on dome
// cameras, a PTZ move): one record behind the weekly schedule of the motion, I/O and PIR
// blocks, and the section of controls those pages share.

#include <cstddef>
#include <cstdint>

class CWnd;

namespace ipcpages {

// Offsets within the record (little-endian).
namespace linkage {
inline constexpr std::size_t kSnapshotEnable = 0;  // i32
inline constexpr std::size_t kRecordEnable = 4;    // i32
inline constexpr std::size_t kOutputEnable = 8;    // i32
inline constexpr std::size_t kSnapshotCount = 13;  // u8
inline constexpr std::size_t kOutputSeconds = 14;  // u16
inline constexpr std::size_t kRecordSeconds = 16;  // u16
inline constexpr std::size_t kMailEnable = 20;
inline constexpr std::size_t kMailContent = 21;
inline constexpr std::size_t kFtpEnable = 22;
inline constexpr std::size_t kFtpContent = 23;
inline constexpr std::size_t kPtzEnable = 24;
inline constexpr std::size_t kPtzType = 25;
inline constexpr std::size_t kPtzNumber = 26;
inline constexpr std::size_t kBytesWithPtz = 27;
inline constexpr std::size_t kBytesWithoutPtz = 24;
}  // namespace linkage

// The entry of the output duration list ("1" to "10") for a stored value; 0 outside.
int OutputDurationIndex(int seconds);
// The entry of the record duration list whose text is the value; 0 when none is.
int RecordDurationIndex(int seconds);
// The record duration of an entry (5 for an entry outside the list).
int RecordDurationOf(int index);
// The entry of the snapshot count list ("1", "2"); 0 for any other value, so a stored count
// the list does not offer shows and saves as 1.
int SnapshotCountIndex(int count);
// How many numbers a PTZ linkage type offers (preset 256, cruise 8, pattern 4, scan 8).
int PtzNumbersOf(int type);
// The text of a PTZ type's list entry and of the number list's label.
int PtzTypeTextId(int type);
int PtzNumberLabelId(int type);
// The dome camera models, which show the PTZ row.
bool IsDomeModel(std::int32_t modelCode);

class CIpcAlarmLinkage {
public:
    static constexpr int kPtzTypeList = 2182;
    static constexpr int kPtzNumberList = 2181;
    // Check boxes whose click re-enables their row.
    static constexpr int kOutputCheck = 1948;
    static constexpr int kRecordCheck = 1952;
    static constexpr int kSnapshotCheck = 1957;
    static constexpr int kMailCheck = 1961;
    static constexpr int kFtpCheck = 1901;
    static constexpr int kPtzCheck = 1902;

    explicit CIpcAlarmLinkage(bool withPtz) : withPtz_(withPtz) {}

    // Lists, labels and first choices, when the page is created.
    void Create(CWnd& page) const;
    // From the record into the controls; the PTZ number list is not rebuilt.
    void Fill(CWnd& page, const std::uint8_t* record) const;
    // From the controls into the record (the PTZ bytes also when the row is hidden).
    void Read(CWnd& page, std::uint8_t* record) const;
    // A check box of a row was clicked: its row follows it.
    void EnableRows(CWnd& page) const;
    // The type list changed: the number list and its label for the new type, first entry.
    void OnPtzTypeChanged(CWnd& page) const;
    // Shows the PTZ row for the dome models, hides it for every other code.
    void ShowPtzLinkControls(CWnd& page, std::int32_t modelCode) const;

private:
    void FillNumbers(CWnd& page, int type) const;
    bool withPtz_;
};

}  // namespace ipcpages
