// The recorder's firmware upgrade: the file goes to the recorder on a data connection of its
// own (PROTOCOL.md, "Firmware upgrade"), sent by a FirmwareUpload. The registry keeps the
// upgrade as a data task of its login, so a logout stops it.

#include <memory>
#include <vector>

#include "corvane/ByteOrder.h"
#include "corvane/CameraLogins.h"
#include "corvane/CameraUpgrade.h"
#include "corvane/Corvane.h"
#include "corvane/CorvaneCalls.h"
#include "corvane/CorvaneRegistry.h"
#include "corvane/FirmwareUpload.h"
#include "corvane/LiveStream.h"
#include "corvane/RecorderSession.h"

namespace corvane {

namespace {

// Adapts a FirmwareUpload to the data task interface so the registry can find and stop it. Holding
// the session keeps that object alive as long as the upgrade is.
class RecorderUpgrade : public DataTask {
public:
    RecorderUpgrade(std::shared_ptr<RecorderSession> session,
                    std::shared_ptr<FirmwareUpload> upload)
        : session_(std::move(session)), upload_(std::move(upload)) {}
    ~RecorderUpgrade() override { upload_->Stop(); }

    DataTaskKind Kind() const override { return DataTaskKind::Upgrade; }
    const std::shared_ptr<RecorderSession>& Session() const override { return session_; }
    void Stop() override { upload_->Stop(); }
    // Reduces the percentage to a task state: -1 stays -1 for failed, 40 gives 1 for running, and
    // 100 gives 0 for finished.
    int Status() override {
        const int percent = upload_->Percent();
        return percent < 0 ? -1 : percent < 100 ? 1 : 0;
    }
    int Percent() const { return upload_->Percent(); }

private:
    std::shared_ptr<RecorderSession> session_;
    std::shared_ptr<FirmwareUpload> upload_;
};

// Records the error and passes the caller's failure value through, because the functions below
// differ in it: -1 for starting and progress, 0 for closing.
int Fail(int error, int result) {
    SetLastError(error);
    return result;
}

}  // namespace

}  // namespace corvane

namespace CORVANE {

// Logins owned by CameraLogins take the first branch and recorder logins the rest. Both return a
// handle from the same ReserveId, or -1. The file is read before any transfer begins, so an
// unreadable path fails without contacting the device.
int CORVANE_Upgrade(int deviceHandle, int loginId, const char* path) {
    if (corvane::CameraLogins::Instance().Owns(deviceHandle, loginId)) {
        std::vector<std::uint8_t> file;
        if (!corvane::ReadFirmwareFile(path, corvane::kRecMaxFirmwareBytes, &file)) {
            return corvane::Fail(CORVANE_ERR_FILE, -1);
        }
        // Tested after the file, so a bad path reports CORVANE_ERR_FILE even while another upgrade
        // is running.
        if (corvane::CameraUpgradeRunning(loginId)) {
            return corvane::Fail(CORVANE_ERR_BUSY, -1);
        }
        auto upgrade = std::make_shared<corvane::CameraUpgrade>(loginId, path, file.size());
        const int upgradeHandle = corvane::CorvaneRegistry::Instance().ReserveId();
        // Started before its handle is found, so that a close never meets a half-made one.
        upgrade->Start();
        // The upgrade is already running at this point, so a refused registration has to stop it
        // before the handle is given up.
        if (!corvane::AddCameraUpgrade(upgradeHandle, deviceHandle, upgrade)) {
            upgrade->Stop();
            return corvane::Fail(CORVANE_ERR_NOT_INITIALISED, -1);
        }
        corvane::SetLastError(CORVANE_ERR_NONE);
        return upgradeHandle;
    }
    auto session = corvane::FindLogin(deviceHandle, loginId);
    if (!session) {
        return -1;
    }
    std::vector<std::uint8_t> file;
    if (!corvane::ReadFirmwareFile(path, corvane::kRecMaxFirmwareBytes, &file)) {
        return corvane::Fail(CORVANE_ERR_FILE, -1);
    }
    std::vector<std::uint8_t> request;
    corvane::WireWriter writer(request);
    // The size has to be taken here, before the file's bytes are moved into the upload further
    // down.
    writer.U32(static_cast<std::uint32_t>(file.size()));
    writer.Text(corvane::FirmwareName(path), corvane::kRecUpgradeNameBytes);
    int error = CORVANE_ERR_NONE;
    auto channel =
        corvane::OpenDataConnection(*session, corvane::REC_DATA_UPGRADE, request, &error);
    if (!channel) {
        return corvane::Fail(error, -1);
    }
    auto upload = std::make_shared<corvane::FirmwareUpload>(
        channel, corvane::REC_DATA_UPGRADE_CHUNK, corvane::kRecUpgradeChunkBytes, std::move(file));
    auto upgrade = std::make_shared<corvane::RecorderUpgrade>(session, upload);
    const int upgradeHandle = corvane::CorvaneRegistry::Instance().ReserveId();
    // Here registration comes before the start, the reverse of the camera branch: if the registry
    // refuses, no chunk has been sent yet.
    if (!corvane::CorvaneRegistry::Instance().AddTask(upgradeHandle, upgrade)) {
        upload->Stop();
        return corvane::Fail(CORVANE_ERR_NOT_INITIALISED, -1);
    }
    // OpenDataConnection sent its two messages with sequences 1 and 2.
    upload->Start(2);
    corvane::SetLastError(CORVANE_ERR_NONE);
    return upgradeHandle;
}

// Camera upgrades are looked up first, then the registry. A result of -1 can mean an unknown
// handle or a failed upload; only the unknown handle sets the last error here.
int CORVANE_GetUpgradeProgress(int deviceHandle, int upgradeHandle) {
    if (auto camera = corvane::FindCameraUpgrade(deviceHandle, upgradeHandle)) {
        return camera->Progress();
    }
    // The cast is unchecked and rests on the kind asked for: a task that reports
    // DataTaskKind::Upgrade has to be a RecorderUpgrade.
    auto upgrade = std::static_pointer_cast<corvane::RecorderUpgrade>(
        corvane::CorvaneRegistry::Instance().FindTask(deviceHandle, upgradeHandle,
                                                      corvane::DataTaskKind::Upgrade));
    if (!upgrade) {
        return corvane::Fail(CORVANE_ERR_INVALID_HANDLE, -1);
    }
    return upgrade->Percent();
}

// Returns 1 when closed and 0 for an unknown handle. Closing does not wait for the upload to
// complete; one still under way is stopped.
int CORVANE_CloseUpgradeHandle(int deviceHandle, int upgradeHandle) {
    if (corvane::CloseCameraUpgrade(deviceHandle, upgradeHandle)) {
        return 1;
    }
    // Taken out of the registry before it is stopped, so no new lookup finds a task that is
    // ending, and a second close of the same handle returns 0.
    auto upgrade = corvane::CorvaneRegistry::Instance().RemoveTask(deviceHandle, upgradeHandle,
                                                                   corvane::DataTaskKind::Upgrade);
    if (!upgrade) {
        return corvane::Fail(CORVANE_ERR_INVALID_HANDLE, 0);
    }
    upgrade->Stop();
    return 1;
}

}  // namespace CORVANE
