#include "platform/profilelock.h"

#include "platform/digest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The lock file, made when it is missing; a link planted at its name is dropped, never followed. A folder
// that cannot be written, where no copy can save anything, is locked itself.
Descriptor openLockFile(int documents) {
    constexpr int kFlags = O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Descriptor lock(::openat(documents, kProfileLockFile, kFlags, 0644));
        if (lock) return lock;
        if (errno == EACCES || errno == EROFS || errno == EPERM)
            return Descriptor(::fcntl(documents, F_DUPFD_CLOEXEC, 0));
        if (errno != ELOOP) break;
        ::unlinkat(documents, kProfileLockFile, 0);
    }
    return Descriptor();
}

// Made when it is missing (a crash may have left it, with files the next exit empties); a link or a file
// standing at its name is removed first, so that no temporary file lands where a link points.
bool makeOwnFolder(const fs::path& folder) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::mkdir(folder.c_str(), 0700) == 0) return true;
        if (errno != EEXIST) return false;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        ::unlink(folder.c_str());
    }
    return false;
}

std::string reason() {
    return std::strerror(errno);
}

} // namespace

fs::path ownTemporaryFolder(const Directories& dirs) {
    std::error_code ec;
    fs::path documents = fs::weakly_canonical(dirs.documents, ec);
    if (ec) documents = dirs.documents;
    return dirs.temporary / ("fightcareer-" + md5Hex(documents.string()).substr(0, 16));
}

std::variant<ProfileLock, std::string> ProfileLock::take(const Directories& dirs) {
    const std::string where = dirs.documents.string();
    Descriptor documents(::open(dirs.documents.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!documents) return "cannot open the documents folder " + where + ": " + reason();
    Descriptor lock = openLockFile(documents.get());
    if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (lock && errno == EWOULDBLOCK)
            return "the documents folder " + where +
                   " is in use by another copy of the game: end that one, or give this one other --documents";
        return "cannot lock the documents folder " + where + ": " + reason();
    }
    Directories own = dirs;
    own.temporary = ownTemporaryFolder(dirs);
    if (!makeOwnFolder(own.temporary))
        return "cannot make the temporary folder " + own.temporary.string() + ": " + reason();
    return ProfileLock(std::move(lock), std::move(own));
}

ProfileLock::~ProfileLock() {
    // Only an empty folder goes (what the exit left), and never through a link.
    if (lock_) ::rmdir(dirs_.temporary.c_str());
}

} // namespace platform
