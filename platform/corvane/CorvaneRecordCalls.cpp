// The CORVANE_* calls of recordings: searches, file operations, playback, downloads, talk
// and the audio codecs.

#include <cstring>
#include <memory>
#include <vector>

#include "corvane/ByteOrder.h"
#include "corvane/CameraLogins.h"
#include "corvane/CameraPlayback.h"
#include "corvane/CameraTalk.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneCalls.h"
#include "corvane/CorvaneRegistry.h"
#include "corvane/FileDownload.h"
#include "corvane/PlaybackStream.h"
#include "corvane/QvTime.h"
#include "corvane/RecordSearch.h"
#include "corvane/RecorderSession.h"
#include "corvane/TalkSession.h"

namespace CORVANE {

using corvane::RecMessage;
using corvane::RecorderSession;
using corvane::RecordSearch;
using corvane::SearchKind;
using corvane::WireReader;
using corvane::WireWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The calls below turn plain integer handles into shared objects. This registry holds searches,
// playback, download and talk tasks, and audio codecs, and it also hands out the ids used as
// handles. A call looks its object up here, works on it and reports failure through its return
// value plus the thread's last error. Logins come from FindLogin instead, and camera playbacks and
// talks are kept outside the registry, so the calls that serve both kinds of device choose between
// the two.
corvane::CorvaneRegistry& Registry() {
    return corvane::CorvaneRegistry::Instance();
}

// Records the error and hands back `result`, so a failing call can end in one return statement.
// The value follows the call's own convention: -1 where success is a handle or a count, 0 where
// success is 1.
int Fail(int error, int result) {
    corvane::SetLastError(error);
    return result;
}

// A request on the login's control connection: a CORVANE_ERR_* code, the recorder's refusal
// mapped too.
int Call(const std::shared_ptr<RecorderSession>& session, std::uint16_t command,
         const Bytes& payload, RecMessage* reply) {
    // The answer is received into a local, so the caller's `reply` changes only when the request
    // succeeded.
    RecMessage answer;
    int error = session->Request(command, 0, payload, &answer);
    // An exchange can work and still carry a refusal in its header. Mapping it here means callers
    // test one code for both outcomes.
    if (error == CORVANE_ERR_NONE && answer.header.result != corvane::REC_OK) {
        error = corvane::ErrorFromResult(answer.header.result);
    }
    // This runs on success too and so clears an older error. Callers that fail after this point
    // must set the error again themselves.
    corvane::SetLastError(error);
    // A null `reply` is allowed, for commands where only the outcome matters.
    if (error == CORVANE_ERR_NONE && reply) {
        *reply = std::move(answer);
    }
    return error;
}

// Both null checks come before the dereferences. The outputs are usable only when this returns
// true. A start later than the end is accepted here, so callers that need an ordered range must
// compare the two values themselves.
bool TimeRange(const _qv_time_* start, const _qv_time_* end, std::uint32_t* from,
               std::uint32_t* to) {
    return start && end && corvane::QvTimeToSeconds(*start, from) &&
           corvane::QvTimeToSeconds(*end, to);
}

// ---- searches --------------------------------------------------------------------------

std::size_t RecordBytes(SearchKind kind) {
    // The same size is used to check a reply and to cut it into records, so both steps agree on
    // the layout of each kind.
    switch (kind) {
        case SearchKind::Dates:
            return corvane::kRecDateBytes;
        case SearchKind::Files:
            return corvane::kRecFileRecordBytes;
        case SearchKind::Events:
            return corvane::kRecEventRecordBytes;
        case SearchKind::Times:
            return corvane::kRecTimeRecordBytes;
    }
    return 0;
}

// Used only for the log line about a malformed search reply.
const char* SearchName(SearchKind kind) {
    switch (kind) {
        case SearchKind::Dates:
            return "date";
        case SearchKind::Files:
            return "file";
        case SearchKind::Events:
            return "event";
        case SearchKind::Times:
            return "time";
    }
    return "?";
}

// Asks the recorder and keeps its checked answer under a new search handle; -1 on failure.
int OpenSearch(int deviceHandle, int loginId, SearchKind kind, std::uint16_t command,
               const Bytes& request) {
    // FindLogin has already set the error when it returns null, so -1 is returned without touching
    // it. The same holds for a failed Call below.
    auto session = corvane::FindLogin(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    RecMessage reply;
    if (Call(session, command, request, &reply) != CORVANE_ERR_NONE) {
        return -1;
    }
    std::uint32_t count = 0;
    std::size_t recordBytes = RecordBytes(kind);
    // The result is null for a well-formed list and otherwise a text saying what is wrong. The
    // check runs before the payload is cut or stored, so later reads of the search work on data
    // whose count and length agree.
    if (const char* why = corvane::CheckCountedList(reply.payload, recordBytes,
                                                    corvane::kMaxSearchRecords, &count)) {
        corvane::CorvaneLog("login %d: %s search: bad reply: %s", loginId, SearchName(kind), why);
        return Fail(CORVANE_ERR_PROTOCOL, -1);
    }
    // Drops the 32-bit count so that the stored bytes begin with the first record. This has to
    // follow the check, because erasing four bytes from a shorter payload would be undefined.
    reply.payload.erase(reply.payload.begin(), reply.payload.begin() + 4);
    int handle = Registry().AddSearch(
        deviceHandle, loginId,
        std::make_shared<RecordSearch>(kind, std::move(reply.payload), recordBytes, count));
    // No handle was assigned, so the answer is dropped and the caller has nothing to close.
    if (handle <= 0) {
        return Fail(CORVANE_ERR_NOT_INITIALISED, -1);
    }
    corvane::SetLastError(CORVANE_ERR_NONE);
    return handle;
}

// Builds the 12-byte request shared by file and time searches: channel, start and end, four bytes
// each. The order is part of the protocol.
Bytes ChannelRangeRequest(int channel, std::uint32_t start, std::uint32_t end) {
    Bytes request;
    WireWriter w(request);
    w.I32(channel);
    w.U32(start);
    w.U32(end);
    return request;
}

// The next record of a search of `kind`: CORVANE_SEARCH_RECORD with `record` filled,
// CORVANE_SEARCH_END after the last, -1 for an unknown handle or a search of another kind.
int NextRecord(int deviceHandle, int searchHandle, SearchKind kind, const void* out,
               Bytes* record) {
    // Searches of every kind share one handle space. Comparing the kind keeps a file search from
    // being read through, say, the event call, which would decode the records with the wrong
    // layout.
    auto search = Registry().FindSearch(deviceHandle, searchHandle);
    if (!search || search->Kind() != kind) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, -1);
    }
    // `out` is only tested for null; the calling function does the conversion. Testing before Next
    // means a null pointer does not use up a record.
    if (!out) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // Reaching the end is a normal result, so the last error is left as it was. The same is true
    // when a record is returned.
    if (!search->Next(record)) {
        return CORVANE_SEARCH_END;
    }
    return CORVANE_SEARCH_RECORD;
}

int CloseSearch(int deviceHandle, int searchHandle, SearchKind kind) {
    // RemoveSearch is not told the kind, so the search is looked up first. A handle of another
    // kind is refused and that search stays open.
    auto search = Registry().FindSearch(deviceHandle, searchHandle);
    if (!search || search->Kind() != kind) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    Registry().RemoveSearch(deviceHandle, searchHandle);
    return 1;
}

// ---- file operations -------------------------------------------------------------------

int FileOperation(int deviceHandle, int loginId, std::uint16_t command,
                  const _corvane_rec_file* files, int count) {
    // The login is checked before the arguments, so an unknown login is the error reported even
    // when the file list is bad as well.
    auto session = corvane::FindLogin(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    if (!files || count < 1) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // Every file is checked before anything is sent, so bad arguments change nothing.
    std::vector<corvane::RecTimeRecord> named(static_cast<std::size_t>(count));
    // A file is named to the recorder by channel, start and end only; its index, size and lock
    // flag are not sent. One unconvertible time rejects the whole list.
    for (int i = 0; i < count; ++i) {
        named[static_cast<std::size_t>(i)].channel = static_cast<std::int32_t>(files[i].channel);
        if (!TimeRange(&files[i].start, &files[i].end, &named[static_cast<std::size_t>(i)].start,
                       &named[static_cast<std::size_t>(i)].end)) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
        }
    }
    // Summed over all batches, so the caller gets one total however many requests were needed.
    int notDone = 0;
    // Long lists go out in consecutive requests. With a limit of N files per request, 2N + 1 files
    // need three requests, and the last one carries a single file.
    for (std::size_t first = 0; first < named.size(); first += corvane::kMaxFileOperationFiles) {
        std::size_t batch = named.size() - first;
        if (batch > corvane::kMaxFileOperationFiles) {
            batch = corvane::kMaxFileOperationFiles;
        }
        Bytes request;
        // Each request starts with its own batch's count, not the total, followed by that many
        // encoded records.
        WireWriter(request).U32(static_cast<std::uint32_t>(batch));
        for (std::size_t i = first; i < first + batch; ++i) {
            corvane::EncodeTimeRecord(named[i], request);
        }
        RecMessage reply;
        // A failure here ends the whole operation with -1. Batches sent earlier have already been
        // carried out and are not undone, and their results are not reported.
        if (Call(session, command, request, &reply) != CORVANE_ERR_NONE) {
            return -1;
        }
        std::uint32_t results = 0;
        const char* why =
            corvane::CheckCountedList(reply.payload, 4, corvane::kMaxFileOperationFiles, &results);
        // A list can be well formed and still answer for a different number of files. Such a reply
        // is refused, since its results could not be matched to the files sent.
        if (!why && results != batch) {
            why = "result count differs from the files asked for";
        }
        if (why) {
            corvane::CorvaneLog("login %d: %s: bad reply: %s", loginId,
                                corvane::CommandName(command), why);
            return Fail(CORVANE_ERR_PROTOCOL, -1);
        }
        for (std::uint32_t i = 0; i < results; ++i) {
            // Results are 32-bit values after the 32-bit count, so result 0 is at byte 4 and
            // result 2 at byte 4 + 4 * 2 = 12. A value other than REC_FILE_DONE counts as not
            // done.
            if (corvane::LoadU32(reply.payload.data() + 4 + 4 * i) != corvane::REC_FILE_DONE) {
                ++notDone;
            }
        }
    }
    // A partial outcome sets an error although the return value is not -1. If 2 of 5 files are
    // refused, the call returns 2 with CORVANE_ERR_NOT_FOUND; if all 5 are done, it returns 0 with
    // no error.
    corvane::SetLastError(notDone == 0 ? CORVANE_ERR_NONE : CORVANE_ERR_NOT_FOUND);
    return notDone;
}

}  // namespace

int CORVANE_FindRecDate(int deviceHandle, int loginId) {
    // The request is empty: a date search takes neither a channel nor a time range.
    return OpenSearch(deviceHandle, loginId, SearchKind::Dates, corvane::REC_CMD_FIND_DATES, {});
}

int CORVANE_FindNextRecDate(int deviceHandle, int searchHandle, _qv_date_* date) {
    Bytes record;
    int result = NextRecord(deviceHandle, searchHandle, SearchKind::Dates, date, &record);
    // The caller's structure is written only when there is a record. At the end of the search or
    // on failure it keeps its old contents.
    if (result == CORVANE_SEARCH_RECORD) {
        corvane::RecDate wire{};
        corvane::DecodeDate(record.data(), record.size(), wire);
        date->day = wire.day;
        date->month = wire.month;
        date->year = wire.year;
    }
    return result;
}

int CORVANE_FindRecDateClose(int deviceHandle, int searchHandle) {
    return CloseSearch(deviceHandle, searchHandle, SearchKind::Dates);
}

int CORVANE_FindFile(int deviceHandle, int loginId, int channel, const _qv_time_* start,
                     const _qv_time_* end) {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // Arguments are checked before the login here, the reverse of the file operations. The channel
    // has no upper limit at this point, and the order of start and end is not compared.
    if (!TimeRange(start, end, &from, &to) || channel < 0) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    return OpenSearch(deviceHandle, loginId, SearchKind::Files, corvane::REC_CMD_FIND_FILES,
                      ChannelRangeRequest(channel, from, to));
}

int CORVANE_FindNextFile(int deviceHandle, int searchHandle, _corvane_rec_file* file) {
    Bytes record;
    int result = NextRecord(deviceHandle, searchHandle, SearchKind::Files, file, &record);
    if (result == CORVANE_SEARCH_RECORD) {
        corvane::RecFileRecord wire{};
        corvane::DecodeFileRecord(record.data(), record.size(), wire);
        // The result is built in a zeroed local and copied out whole, so fields not assigned here
        // reach the caller as zero instead of keeping what the buffer held.
        _corvane_rec_file out{};
        out.channel = static_cast<std::uint32_t>(wire.channel);
        // Any non-zero wire value becomes exactly 1, so callers may compare the flag with 1.
        out.locked = wire.locked != 0 ? 1 : 0;
        out.start = corvane::QvTimeFromSeconds(wire.start);
        out.end = corvane::QvTimeFromSeconds(wire.end);
        out.fileIndex = wire.fileId;
        out.sizeBytes = wire.sizeBytes;
        out.kind = wire.recordType;
        *file = out;
    }
    return result;
}

int CORVANE_FindClose(int deviceHandle, int searchHandle) {
    return CloseSearch(deviceHandle, searchHandle, SearchKind::Files);
}

int CORVANE_FindEvent(int deviceHandle, int loginId, int channel, unsigned int eventTypeMask,
                      const _qv_time_* start, const _qv_time_* end) {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    if (!TimeRange(start, end, &from, &to) || channel < 0) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // Written by hand because the event mask sits between the channel and the times, which
    // ChannelRangeRequest has no place for. The request is 16 bytes long.
    Bytes request;
    WireWriter w(request);
    w.I32(channel);
    w.U32(eventTypeMask);
    w.U32(from);
    w.U32(to);
    return OpenSearch(deviceHandle, loginId, SearchKind::Events, corvane::REC_CMD_FIND_EVENTS,
                      request);
}

int CORVANE_FindNextEvent(int deviceHandle, int searchHandle, _corvane_rec_event* event) {
    Bytes record;
    // The event search repeats the file search's pattern: fetch raw bytes, decode the wire record,
    // convert its seconds to calendar times, then copy the finished structure out.
    int result = NextRecord(deviceHandle, searchHandle, SearchKind::Events, event, &record);
    if (result == CORVANE_SEARCH_RECORD) {
        corvane::RecEventRecord wire{};
        corvane::DecodeEventRecord(record.data(), record.size(), wire);
        _corvane_rec_event out{};
        out.channel = static_cast<std::uint32_t>(wire.channel);
        out.start = corvane::QvTimeFromSeconds(wire.start);
        out.end = corvane::QvTimeFromSeconds(wire.end);
        out.eventType = wire.recordType;
        *event = out;
    }
    return result;
}

int CORVANE_FindEventClose(int deviceHandle, int searchHandle) {
    return CloseSearch(deviceHandle, searchHandle, SearchKind::Events);
}

int CORVANE_FindTime(int deviceHandle, int loginId, int channel, const _qv_time_* start,
                     const _qv_time_* end) {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    if (!TimeRange(start, end, &from, &to) || channel < 0) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // Sends the same request body as a file search. The command decides what the recorder looks
    // for, and the kind decides how the answer is split.
    return OpenSearch(deviceHandle, loginId, SearchKind::Times, corvane::REC_CMD_FIND_TIMES,
                      ChannelRangeRequest(channel, from, to));
}

int CORVANE_FindNextTime(int deviceHandle, int searchHandle, _corvane_rec_time* time) {
    Bytes record;
    int result = NextRecord(deviceHandle, searchHandle, SearchKind::Times, time, &record);
    if (result == CORVANE_SEARCH_RECORD) {
        corvane::RecTimeRecord wire{};
        corvane::DecodeTimeRecord(record.data(), record.size(), wire);
        _corvane_rec_time out{};
        out.channel = static_cast<std::uint32_t>(wire.channel);
        out.start = corvane::QvTimeFromSeconds(wire.start);
        out.end = corvane::QvTimeFromSeconds(wire.end);
        *time = out;
    }
    return result;
}

int CORVANE_FindTimeClose(int deviceHandle, int searchHandle) {
    return CloseSearch(deviceHandle, searchHandle, SearchKind::Times);
}

// Returns 0 when every file was locked, a positive number of files that were not, or -1 when the
// operation failed. Unlocking and deleting return the same way.
int CORVANE_LockFile(int deviceHandle, int loginId, const _corvane_rec_file* files, int count) {
    return FileOperation(deviceHandle, loginId, corvane::REC_CMD_LOCK_FILES, files, count);
}

int CORVANE_UnlockFile(int deviceHandle, int loginId, const _corvane_rec_file* files, int count) {
    return FileOperation(deviceHandle, loginId, corvane::REC_CMD_UNLOCK_FILES, files, count);
}

int CORVANE_DeleteRecFile(int deviceHandle, int loginId, const _corvane_rec_file* files,
                          int count) {
    return FileOperation(deviceHandle, loginId, corvane::REC_CMD_DELETE_FILES, files, count);
}

// ---- playback --------------------------------------------------------------------------

namespace {

// One day: how far a playback reaches from its start when the caller passes no end time.
constexpr std::uint32_t kDefaultPlaySeconds = 86400;

// The static cast relies on the registry returning only tasks of the kind asked for, and on
// playback tasks being PlaybackStream objects. Registering another type under this kind would
// break it. Null passes through as null.
std::shared_ptr<corvane::PlaybackStream> FindPlayback(int deviceHandle, int playHandle) {
    return std::static_pointer_cast<corvane::PlaybackStream>(
        Registry().FindTask(deviceHandle, playHandle, corvane::DataTaskKind::Playback));
}

// A camera plays one channel of its own recordings.
int CameraPlayBackByTime(int deviceHandle, int loginId, const int* channels, int count,
                         const _qv_time_* start, const _qv_time_* end) {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // The tests run left to right, so `channels` is known to be non-null before its first entry is
    // read. Exactly one channel from 0 to 88 is accepted, and a null `end` is allowed.
    if (!channels || count != 1 || channels[0] < 0 || channels[0] >= 89 || !start ||
        !corvane::QvTimeToSeconds(*start, &from) || (end && !corvane::QvTimeToSeconds(*end, &to))) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    if (!end) {
        // The limit is compared before adding, because the sum could wrap round 32 bits and land
        // before the start. A start of 1000 gives an end of 87400; a start of 4294900000 is above
        // 4294880895, so the end becomes 4294967295.
        to = from > 0xFFFFFFFFu - kDefaultPlaySeconds ? 0xFFFFFFFFu : from + kDefaultPlaySeconds;
    }
    // Equal times are refused as well as reversed ones, so a playback covers at least one second.
    if (to <= from) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    auto playback = std::make_shared<corvane::CameraPlayback>(loginId, channels[0], from, to);
    // The playback is started before an id is reserved, so a failed start uses up no handle.
    int error = playback->Start();
    if (error != CORVANE_ERR_NONE) {
        return Fail(error, -1);
    }
    int playHandle = Registry().ReserveId();
    // Camera playbacks live in their own list, but their handles come from the registry's counter.
    // That lets the later playback calls accept one handle and try both places.
    corvane::AddCameraPlayback(playHandle, deviceHandle, playback);
    corvane::SetLastError(CORVANE_ERR_NONE);
    return playHandle;
}

}  // namespace

int CORVANE_PlayBackByTime(int deviceHandle, int loginId, const int* channels, int count,
                           const _qv_time_* start, const _qv_time_* end, void* reserved) {
    (void)reserved;
    // Cameras are sorted out first because their logins have no recorder session for FindLogin to
    // return.
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return CameraPlayBackByTime(deviceHandle, loginId, channels, count, start, end);
    }
    auto session = corvane::FindLogin(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    if (!channels || count < 1 || count > static_cast<int>(corvane::kMaxPlaybackChannels) ||
        !start || !corvane::QvTimeToSeconds(*start, &from)) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // The end is converted only when given. Without it, the one-day default applies, with the same
    // guard against wrapping as for cameras.
    if (end) {
        if (!corvane::QvTimeToSeconds(*end, &to)) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
        }
    } else {
        to = from > 0xFFFFFFFFu - kDefaultPlaySeconds ? 0xFFFFFFFFu : from + kDefaultPlaySeconds;
    }
    if (to <= from) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // The caller's array is copied, so it need not outlive the call, and the checked values are
    // the ones the stream uses. One channel outside 0 to 255 rejects the whole request; repeated
    // channels are not filtered.
    std::vector<int> list(channels, channels + count);
    for (int channel : list) {
        if (channel < 0 || channel > 255) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
        }
    }
    int playHandle = Registry().ReserveId();
    auto playback = std::make_shared<corvane::PlaybackStream>(session, std::move(list), from, to);
    int error = playback->Start();
    if (error != CORVANE_ERR_NONE) {
        // A start that failed part way may leave something running, so the stream is stopped
        // before it is dropped.
        playback->Stop();
        return Fail(error, -1);
    }
    // The stream is already running here. Without the stop it would go on with no handle through
    // which the caller could end it.
    if (!Registry().AddTask(playHandle, playback)) {
        playback->Stop();
        return Fail(CORVANE_ERR_NOT_INITIALISED, -1);
    }
    corvane::SetLastError(CORVANE_ERR_NONE);
    return playHandle;
}

int CORVANE_SetPlayDataCallBack(int deviceHandle, int playHandle, PlayDataCallBack callback,
                                void* user) {
    // The camera list is tried first and the registry second. A handle found in neither is
    // invalid.
    if (auto camera = corvane::FindCameraPlayback(deviceHandle, playHandle)) {
        // A null callback removes the sink and counts as success; playback itself is not stopped.
        if (!callback) {
            camera->SetSink(nullptr);
            return 1;
        }
        // The sink keeps copies of the handle, the function pointer and `user`. What `user` points
        // to is not copied, so it must stay valid until the sink is replaced or the playback has
        // stopped.
        camera->SetSink([playHandle, callback, user](const corvane::RecFrameHeader& frame,
                                                     const std::uint8_t* data) {
            callback(playHandle, corvane::FrameInfoFrom(frame), reinterpret_cast<const char*>(data),
                     user);
        });
        return 1;
    }
    auto playback = FindPlayback(deviceHandle, playHandle);
    if (!playback) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    if (!callback) {
        playback->SetSink(nullptr);
        return 1;
    }
    // Replaces the earlier sink as a whole, so a playback has one callback at a time.
    playback->SetSink([playHandle, callback, user](const corvane::RecFrameHeader& frame,
                                                   const std::uint8_t* data) {
        callback(playHandle, corvane::FrameInfoFrom(frame), reinterpret_cast<const char*>(data),
                 user);
    });
    return 1;
}

int CORVANE_PlayBackControl(int deviceHandle, int playHandle, unsigned int command,
                            unsigned int value, unsigned int* outValue) {
    // Cleared before the handle is looked up, so it reads 0 after a failure too. No command stores
    // another value in it.
    if (outValue) {
        *outValue = 0;
    }
    if (auto camera = corvane::FindCameraPlayback(deviceHandle, playHandle)) {
        int error = camera->Control(command, value);
        // The code is recorded even when it is CORVANE_ERR_NONE, so a successful control clears
        // the thread's previous error.
        corvane::SetLastError(error);
        return error == CORVANE_ERR_NONE ? 1 : 0;
    }
    auto playback = FindPlayback(deviceHandle, playHandle);
    if (!playback) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    int error = playback->Control(command, value);
    corvane::SetLastError(error);
    return error == CORVANE_ERR_NONE ? 1 : 0;
}

int CORVANE_GetPlayBackOsdTime(int deviceHandle, int playHandle, _qv_time_* time) {
    auto playback = FindPlayback(deviceHandle, playHandle);
    // The camera list is searched only when the registry has no such playback, so at most one of
    // the two pointers is set. The choice of OsdTime below depends on that.
    auto camera = playback ? nullptr : corvane::FindCameraPlayback(deviceHandle, playHandle);
    if (!playback && !camera) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    std::uint32_t seconds = 0;
    if (!time) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    // False means there is no time to report. The call then fails with CORVANE_ERR_NOT_FOUND and
    // leaves `*time` unwritten, which sets it apart from an invalid handle.
    if (camera ? !camera->OsdTime(&seconds) : !playback->OsdTime(&seconds)) {
        return Fail(CORVANE_ERR_NOT_FOUND, 0);
    }
    *time = corvane::QvTimeFromSeconds(seconds);
    return 1;
}

int CORVANE_StopPlayBack(int deviceHandle, int playHandle) {
    // The playback is taken out of the list before it is stopped, so calls made meanwhile no
    // longer find it and a second stop reports an invalid handle.
    if (auto camera = corvane::RemoveCameraPlayback(deviceHandle, playHandle)) {
        camera->Stop();
        return 1;
    }
    auto playback =
        Registry().RemoveTask(deviceHandle, playHandle, corvane::DataTaskKind::Playback);
    if (!playback) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    playback->Stop();
    return 1;
}

// ---- download --------------------------------------------------------------------------

int CORVANE_GetFileByTime(int deviceHandle, int loginId, int channel, const _qv_time_* start,
                          const _qv_time_* end, const char* path) {
    auto session = corvane::FindLogin(deviceHandle, loginId);
    if (!session) {
        // CORVANE_GetDownLoadStatus is given only the device, so the registry keeps a note of that
        // device's latest download. Noting null here keeps an earlier download from standing in
        // for this failed attempt.
        Registry().NoteDownload(deviceHandle, nullptr);
        return -1;
    }
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // An empty path is refused like a null one. The range must be ordered and not empty, and the
    // channel must lie within 0 to 255.
    if (!path || !*path || channel < 0 || channel > 255 || !TimeRange(start, end, &from, &to) ||
        to <= from) {
        Registry().NoteDownload(deviceHandle, nullptr);
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    int downloadHandle = Registry().ReserveId();
    auto download = std::make_shared<corvane::FileDownload>(session, channel, from, to, path);
    int error = download->Start();
    if (error != CORVANE_ERR_NONE) {
        // Stop comes before the reference is dropped, so whatever the failed start had begun is
        // ended first.
        download->Stop();
        Registry().NoteDownload(deviceHandle, nullptr);
        return Fail(error, -1);
    }
    if (!Registry().AddTask(downloadHandle, download)) {
        download->Stop();
        return Fail(CORVANE_ERR_NOT_INITIALISED, -1);
    }
    // Noted only once the download is running and registered, so the status call and the handle
    // refer to the same object.
    Registry().NoteDownload(deviceHandle, download);
    corvane::SetLastError(CORVANE_ERR_NONE);
    return downloadHandle;
}

int CORVANE_GetDownloadPos(int deviceHandle, int downloadHandle) {
    auto download = std::static_pointer_cast<corvane::FileDownload>(
        Registry().FindTask(deviceHandle, downloadHandle, corvane::DataTaskKind::Download));
    if (!download) {
        // 0 is also a valid percentage, so the return value alone cannot tell a download that has
        // just begun from an unknown handle. The error is set only for the latter.
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    return download->Percent();
}

int CORVANE_GetDownLoadStatus(int deviceHandle) {
    // Takes no download handle: the answer concerns the download last noted for the device.
    return Registry().DownloadStatus(deviceHandle);
}

int CORVANE_StopGetFile(int deviceHandle, int downloadHandle) {
    // Asking for the download kind means a playback or talk handle passed by mistake is refused
    // rather than stopped.
    auto download =
        Registry().RemoveTask(deviceHandle, downloadHandle, corvane::DataTaskKind::Download);
    if (!download) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    download->Stop();
    return 1;
}

// ---- talk ------------------------------------------------------------------------------

namespace {

int CameraStartVoiceCom(int loginId, int mode, VoiceDataCallBack callback, void* user) {
    if (mode != static_cast<int>(corvane::kRecTalkModeTwoWay)) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // A camera login has one talk at a time. Testing early avoids starting a second one that could
    // not be kept.
    if (corvane::FindCameraTalk(loginId)) {
        return Fail(CORVANE_ERR_BUSY, -1);
    }
    corvane::CameraTalk::FrameSink sink;
    // Without a callback the sink stays empty: the talk still starts, and sound can be sent, but
    // received frames are not passed to the caller.
    if (callback) {
        sink = [callback, user](const corvane::RecFrameHeader& frame, const std::uint8_t* data) {
            callback(corvane::FrameInfoFrom(frame), reinterpret_cast<const char*>(data), user);
        };
    }
    auto talk = std::make_shared<corvane::CameraTalk>(loginId, std::move(sink));
    int error = talk->Start();
    if (error != CORVANE_ERR_NONE) {
        return Fail(error, -1);
    }
    // Repeats the busy test at the moment of adding, since another thread may have added a talk
    // for this login after the first test. The one that loses is stopped.
    if (!corvane::AddCameraTalk(talk)) {
        talk->Stop();
        return Fail(CORVANE_ERR_BUSY, -1);
    }
    corvane::SetLastError(CORVANE_ERR_NONE);
    // The id tells the caller that the call succeeded. Sending and stopping find the talk by its
    // login, not by this value.
    return Registry().ReserveId();
}

}  // namespace

int CORVANE_StartVoiceCom(int deviceHandle, int loginId, int mode, VoiceDataCallBack callback,
                          void* user) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        return CameraStartVoiceCom(loginId, mode, callback, user);
    }
    auto session = corvane::FindLogin(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    if (mode != static_cast<int>(corvane::kRecTalkModeTwoWay)) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    // TalkHandle gives 0 when the login has no talk, so any other value means one is running.
    if (Registry().TalkHandle(loginId) != 0) {
        return Fail(CORVANE_ERR_BUSY, -1);
    }
    corvane::TalkSession::FrameSink sink;
    if (callback) {
        sink = [callback, user](const corvane::RecFrameHeader& frame, const std::uint8_t* data) {
            callback(corvane::FrameInfoFrom(frame), reinterpret_cast<const char*>(data), user);
        };
    }
    int talkHandle = Registry().ReserveId();
    auto talk = std::make_shared<corvane::TalkSession>(session, std::move(sink));
    int error = talk->Start();
    if (error != CORVANE_ERR_NONE) {
        talk->Stop();
        return Fail(error, -1);
    }
    // The talk was started outside the registry, so a second one for the same login may have been
    // added in between. That is why a refusal is reported as busy here, where playback reports the
    // SDK as not initialised.
    if (!Registry().AddTask(talkHandle, talk)) {
        talk->Stop();
        return Fail(CORVANE_ERR_BUSY, -1);
    }
    corvane::SetLastError(CORVANE_ERR_NONE);
    return talkHandle;
}

int CORVANE_VoiceComSendData(int deviceHandle, int loginId, const char* data, unsigned int length) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        auto talk = corvane::FindCameraTalk(loginId);
        if (!talk) {
            return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
        }
        // One call becomes one send, so the data must fit a single payload. Longer data is
        // refused, not split.
        if (!data || length == 0 || length > corvane::kRecMaxPayloadBytes) {
            return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
        }
        int error = talk->Send(reinterpret_cast<const std::uint8_t*>(data), length);
        corvane::SetLastError(error);
        return error == CORVANE_ERR_NONE ? 1 : 0;
    }
    // A login without a talk yields handle 0, which is left for FindTask to miss. Both cases
    // therefore end in the same invalid-handle error.
    int talkHandle = Registry().TalkHandle(loginId);
    auto talk = std::static_pointer_cast<corvane::TalkSession>(
        Registry().FindTask(deviceHandle, talkHandle, corvane::DataTaskKind::Talk));
    if (!talk) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    if (!data || length == 0 || length > corvane::kRecMaxPayloadBytes) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    int error = talk->Send(reinterpret_cast<const std::uint8_t*>(data), length);
    corvane::SetLastError(error);
    return error == CORVANE_ERR_NONE ? 1 : 0;
}

// Takes the login, not the value that CORVANE_StartVoiceCom returned. The talk is removed before
// it is stopped, so a send that arrives during the stop finds none.
int CORVANE_StopVoiceCom(int deviceHandle, int loginId) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        auto talk = corvane::RemoveCameraTalk(loginId);
        if (!talk) {
            return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
        }
        talk->Stop();
        return 1;
    }
    int talkHandle = Registry().TalkHandle(loginId);
    auto talk = Registry().RemoveTask(deviceHandle, talkHandle, corvane::DataTaskKind::Talk);
    if (!talk) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    talk->Stop();
    return 1;
}

// ---- audio codecs ----------------------------------------------------------------------

namespace {

// What the callers' buffers hold: talk decodes into 3200 bytes, the talk encoder's output
// is 840 bytes for IMA-ADPCM and 1620 for A-law.
constexpr std::size_t kMaxDecodedBytes = 3200;
// Bounds one encode call so that its output fits the sizes above. For 16-bit samples, 3200 bytes
// are 1600 samples, which A-law turns into 1600 bytes, within the 1620 allowed.
constexpr std::size_t kMaxEncodeInputBytes = 3200;

// The encode call has no parameter for the size of `out`, so the capacity is derived from the
// format. Callers must provide at least this much; any format other than IMA-ADPCM gets the A-law
// size.
std::size_t EncodeCapacity(const corvane::AudioFormat& format) {
    return format.formatTag == corvane::kWaveFormatImaAdpcm ? corvane::kTalkImaAdpcmBufferBytes
                                                            : corvane::kTalkALawBufferBytes;
}

int InitCodec(int deviceHandle, const char* waveFormat, int formatBytes, bool encoder) {
    int type = 0;
    // Called only to learn whether the device handle exists; the type itself is not used.
    if (!Registry().DeviceType(deviceHandle, &type)) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, -1);
    }
    // The lower limit ensures that the fixed part of the wave format can be read. A negative
    // length fails the same comparison, because the constant is cast to int, and lengths above
    // 4096 are refused.
    if (!waveFormat || formatBytes < static_cast<int>(corvane::kWaveFormatBytes) ||
        formatBytes > 4096) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, -1);
    }
    auto slot = std::make_shared<corvane::AudioCodecSlot>();
    // A slot contains both an encoder and a decoder, and this flag says which one was initialised.
    // The encode and decode calls test it before touching either.
    slot->isEncoder = encoder;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(waveFormat);
    corvane::AudioCodecStatus status =
        encoder ? slot->encoder.Init(bytes, static_cast<std::size_t>(formatBytes))
                : slot->decoder.Init(bytes, static_cast<std::size_t>(formatBytes));
    // The slot is registered only after its codec accepted the format, so a handle never refers to
    // a codec that failed to initialise.
    if (status != corvane::AudioCodecStatus::Ok) {
        return Fail(CORVANE_ERR_AUDIO, -1);
    }
    int handle = Registry().AddCodec(deviceHandle, slot);
    if (handle <= 0) {
        return Fail(CORVANE_ERR_NOT_INITIALISED, -1);
    }
    corvane::SetLastError(CORVANE_ERR_NONE);
    return handle;
}

}  // namespace

int CORVANE_InitAudioEncoder(int deviceHandle, const char* waveFormat, int formatBytes) {
    return InitCodec(deviceHandle, waveFormat, formatBytes, true);
}

int CORVANE_InitAudioDecoder(int deviceHandle, const char* waveFormat, int formatBytes) {
    return InitCodec(deviceHandle, waveFormat, formatBytes, false);
}

int CORVANE_EncodeAudioFrame(int deviceHandle, int encoder, const char* pcm, int pcmBytes,
                             char* out, int* outBytes) {
    auto slot = Registry().FindCodec(deviceHandle, encoder);
    // A decoder handle is refused here, since the encoder in its slot was never initialised.
    if (!slot || !slot->isEncoder) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    // The sign is tested before the cast, because a negative count would turn into a huge unsigned
    // one.
    if (!pcm || !out || !outBytes || pcmBytes <= 0 ||
        static_cast<std::size_t>(pcmBytes) > kMaxEncodeInputBytes) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    // Held while encoding, so threads sharing one handle take turns. A codec such as IMA-ADPCM
    // carries state from sample to sample, which overlapping calls would corrupt. Other handles
    // have their own lock.
    std::lock_guard<std::mutex> guard(slot->lock);
    std::size_t written = 0;
    corvane::AudioCodecStatus status = slot->encoder.Encode(
        reinterpret_cast<const std::uint8_t*>(pcm), static_cast<std::size_t>(pcmBytes),
        reinterpret_cast<std::uint8_t*>(out), EncodeCapacity(slot->encoder.Format()), &written);
    // `*outBytes` is written only on success, so after a failure it does not describe what is in
    // `out`.
    if (status != corvane::AudioCodecStatus::Ok) {
        return Fail(CORVANE_ERR_AUDIO, 0);
    }
    *outBytes = static_cast<int>(written);
    return 1;
}

int CORVANE_DecodeAudioFrame(int deviceHandle, int decoder, const char* data, int dataBytes,
                             char* out, int* outBytes) {
    auto slot = Registry().FindCodec(deviceHandle, decoder);
    if (!slot || slot->isEncoder) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    // The input length has no upper limit here; the decoder is instead given a fixed output
    // capacity. `out` must therefore have room for 3200 bytes, however short the input is.
    if (!data || !out || !outBytes || dataBytes <= 0) {
        return Fail(CORVANE_ERR_INVALID_PARAMETER, 0);
    }
    std::lock_guard<std::mutex> guard(slot->lock);
    std::size_t written = 0;
    // The capacity is passed because encoded data expands: in A-law, 1600 bytes become 1600
    // samples, or 3200 bytes at 16 bits each, which just fills it.
    corvane::AudioCodecStatus status = slot->decoder.Decode(
        reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(dataBytes),
        reinterpret_cast<std::uint8_t*>(out), kMaxDecodedBytes, &written);
    if (status != corvane::AudioCodecStatus::Ok) {
        return Fail(CORVANE_ERR_AUDIO, 0);
    }
    *outBytes = static_cast<int>(written);
    return 1;
}

int CORVANE_ReleaseAudioDecoder(int deviceHandle, int handle) {
    // The kind of codec is not checked, so this call releases encoder handles as well as decoder
    // handles. Releasing the same handle again fails as invalid.
    if (!Registry().RemoveCodec(deviceHandle, handle)) {
        return Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    return 1;
}

}  // namespace CORVANE
