#pragma once
// Folders that only this user may enter, for what other local users must neither read nor
// replace: the single-instance socket, a document handed to another application.
#include <QString>
#include <sys/types.h>
#include <unistd.h>

namespace korvel::app {

// Whether `path` is a folder (not a link) of `owner` with none of the permission bits `closed`.
bool isFolderOf(const QString& path, uid_t owner, mode_t closed);
// Whether `path` is a folder (not a link) of `owner` that no one else may enter.
bool isPrivateFolder(const QString& path, uid_t owner = ::getuid());
// `path` as this user's private folder, made with mode 0700 when missing. One that others may
// enter or write is refused, this user's own too: it is not closed afterwards, since what
// another user put in it meanwhile would stay. In a shared folder such as the temporary one,
// another user may have made it first.
bool privateFolderAt(const QString& path);

}  // namespace korvel::app
