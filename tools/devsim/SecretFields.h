#pragma once

// Password fields of the configuration blocks devsim serves. A device never hands a
// password out: a read answers the field empty, and a write whose field is empty keeps the
// stored password.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace devsim {

struct SecretField {
    std::uint32_t id;    // the block's id (its read id where reads and writes differ)
    std::size_t offset;  // within one item of the block
    std::size_t bytes;   // the text field's room
    bool keptWhenEmpty;  // false where an empty field means "none" (an open Wi-Fi network)
};

// DVR_CFG_* blocks of a recorder.
std::span<const SecretField> RecorderSecretFields();
// IPC_CFG_* blocks of a camera, by read id (also what a recorder keeps for its cameras).
std::span<const SecretField> CameraConfigSecretFields();
// IPC_PARAM_* blocks of a camera.
std::span<const SecretField> CameraParameterSecretFields();

// Empties the password fields of every item (itemBytes each; 0 for a block of one item).
void WithholdSecrets(std::span<const SecretField> fields, std::uint32_t id,
                     std::vector<std::uint8_t>& block, std::size_t itemBytes = 0);
// Where `written` has an empty password field, puts in the one `stored` holds at the same
// place. `written` and `stored` start at the same item.
void KeepSecrets(std::span<const SecretField> fields, std::uint32_t id,
                 std::vector<std::uint8_t>& written, const std::vector<std::uint8_t>& stored,
                 std::size_t itemBytes = 0);

}  // namespace devsim
