#pragma once

// Whether a process lives where its own user could have set up everything it shows: a user
// namespace other than the initial one, or a mount namespace owned by one.
namespace UserNamespace {

// Of the process folder open at `folderFd`; false when the namespaces cannot be read (then
// nothing else of the process can be read either).
bool userMade(int folderFd);

}  // namespace UserNamespace
