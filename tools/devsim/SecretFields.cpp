/*
 * Blanks or restores fixed byte ranges inside binary configuration blocks. Constant tables say
 * where the ranges lie, and the caller picks the table and passes it with the block's id. Both
 * operations go through one walker that turns table rows into absolute positions, so reads and
 * writes agree on the bytes they cover. Nothing here keeps state between calls.
 */
#include "devsim/SecretFields.h"

#include <algorithm>
#include <cstring>

#include "camproto/CameraProtocol.h"
#include "corvane/DvrConfig.h"
#include "corvane/IpcConfig.h"

namespace devsim {

namespace {

constexpr SecretField kRecorderFields[] = {
    {corvane::DVR_CFG_SMTP, 528, 132, true},
    {corvane::DVR_CFG_DDNS, 148, 132, true},
};

constexpr SecretField kCameraConfigFields[] = {
    {corvane::IPC_CFG_GET_PPPOE, 40, 32, true},
    {corvane::IPC_CFG_GET_DDNS, 44, 32, true},
    {corvane::IPC_CFG_GET_SMTP, 48, 32, true},
    {corvane::IPC_CFG_GET_FTP, 108, 36, true},
};

constexpr SecretField kCameraParameterFields[] = {
    {camproto::IPC_PARAM_DDNS, 204, 64, true},
    {camproto::IPC_PARAM_WIFI, 92, 96, false},
};

// Calls `apply(itemStart, field)` for each field of `id` inside each whole item of `size`.
template <class Apply>
void ForEachField(std::span<const SecretField> fields, std::uint32_t id, std::size_t size,
                  std::size_t itemBytes, Apply apply) {
    const std::size_t item = itemBytes == 0 ? size : itemBytes;
    if (item == 0) {
        return;
    }
    for (const SecretField& field : fields) {
        // A field that does not fit in one item is skipped whole, so a short block is not touched
        // past its end.
        if (field.id != id || field.offset + field.bytes > item) {
            continue;
        }
        // Only whole items count: with an item of 100 and a size of 250 the starts are 0 and 100,
        // and the last 50 bytes stay as they are.
        for (std::size_t start = 0; start + item <= size; start += item) {
            apply(start + field.offset, field);
        }
    }
}

}  // namespace

std::span<const SecretField> RecorderSecretFields() {
    return kRecorderFields;
}

std::span<const SecretField> CameraConfigSecretFields() {
    return kCameraConfigFields;
}

std::span<const SecretField> CameraParameterSecretFields() {
    return kCameraParameterFields;
}

void WithholdSecrets(std::span<const SecretField> fields, std::uint32_t id,
                     std::vector<std::uint8_t>& block, std::size_t itemBytes) {
    ForEachField(fields, id, block.size(), itemBytes,
                 [&](std::size_t at, const SecretField& field) {
                     std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(at), field.bytes, 0);
                 });
}

void KeepSecrets(std::span<const SecretField> fields, std::uint32_t id,
                 std::vector<std::uint8_t>& written, const std::vector<std::uint8_t>& stored,
                 std::size_t itemBytes) {
    ForEachField(
        fields, id, written.size(), itemBytes, [&](std::size_t at, const SecretField& field) {
            // The first byte alone decides whether the text is empty. The whole field is then
            // copied, unless `stored` is too short to hold it at that place.
            if (field.keptWhenEmpty && written[at] == 0 && at + field.bytes <= stored.size()) {
                std::memcpy(written.data() + at, stored.data() + at, field.bytes);
            }
        });
}

}  // namespace devsim
