#include "shell/private_folder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace korvel::app {

bool isFolderOf(const QString& path, uid_t owner, mode_t closed) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == owner && (status.st_mode & closed) == 0;
}

bool isPrivateFolder(const QString& path, uid_t owner) { return isFolderOf(path, owner, S_IRWXG | S_IRWXO); }

bool privateFolderAt(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolder(path);
}

}  // namespace korvel::app
