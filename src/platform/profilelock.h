#pragma once

#include "platform/descriptor.h"
#include "platform/directories.h"

#include <filesystem>
#include <string>
#include <variant>

namespace platform {

// The file in a documents folder that the game running on it holds locked.
inline constexpr const char* kProfileLockFile = "fightcareer.lock";

// The game's own folder inside the temporary folder given, named after the documents folder it serves, so
// that profiles sharing one temporary folder keep apart and emptying it never meets a user's files.
std::filesystem::path ownTemporaryFolder(const Directories& dirs);

// One desktop profile held for a run. Its documents folder is locked (flock), so that a second copy of the
// game on it stops before it reads or writes anything there; the system drops the lock when the process
// ends, by a crash too, so none is ever left standing. Its temporary files go into a folder of their own.
//
//   auto held = ProfileLock::take(dirs);
//   if (auto* why = std::get_if<std::string>(&held)) { print(*why); return 1; }
//   run(std::get<ProfileLock>(held).dirs());
class ProfileLock {
public:
    // The lock, or the line that says why the game cannot start on these folders: the documents folder is
    // in use by another copy, or a folder cannot be opened, locked or made.
    static std::variant<ProfileLock, std::string> take(const Directories& dirs);

    // Removes the own temporary folder once it is empty; the lock goes with the descriptor.
    ~ProfileLock();
    ProfileLock(ProfileLock&&) noexcept = default;
    ProfileLock& operator=(ProfileLock&&) noexcept = default;

    // The folders to run on: the documents and resources given, and the own temporary folder.
    const Directories& dirs() const { return dirs_; }

private:
    ProfileLock(Descriptor lock, Directories dirs) : lock_(std::move(lock)), dirs_(std::move(dirs)) {}

    Descriptor lock_;
    Directories dirs_;
};

} // namespace platform
