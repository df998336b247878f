/*
 * Answers the process's dlopen calls and hands them to the C library's own function, changing only
 * the name of a bare ICU library known to be missing. Such a call goes through isBareIcuName(),
 * then icuInFolders(), then a search of libraryFolders(). The folder list and the ICU finding are
 * made at first use and stay fixed for the run, so later changes on disk to the configuration go
 * unnoticed. The flag behind reached() links dlopen with lookupActive().
 */
#include "platform/libload/LibraryLookup.h"

#include <dlfcn.h>
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace {

using DlopenFn = void *(*)(const char *, int);

DlopenFn realDlopen()
{
    // RTLD_NEXT searches only the libraries after this one; a plain call to dlopen here could come
    // back to this file's own and recurse.
    static const DlopenFn real = reinterpret_cast<DlopenFn>(::dlsym(RTLD_NEXT, "dlopen"));
    return real;
}

std::atomic<bool> &reached()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// Trailing slashes are cut first, so "/usr/lib/" and "/usr/lib" count as one folder, and "/"
// itself stays. Empty and relative names are dropped, and a repeat keeps its first place in the
// order.
void addFolder(std::vector<std::string> &folders, std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder.front() != '/')
        return;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(std::move(folder));
}

void readConf(const std::string &path, std::vector<std::string> &folders, int depth)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "include") {
            std::string pattern;
            while (words >> pattern) {
                // The main file has depth 0 and includes are followed up to depth 4, so the
                // deepest file read has depth 5. A file that includes itself ends there.
                if (depth > 4)
                    continue;
                glob_t found{};
                if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
                    for (size_t i = 0; i < found.gl_pathc; ++i)
                        readConf(found.gl_pathv[i], folders, depth + 1);
                }
                ::globfree(&found);
            }
        } else if (word != "hwcap") {
            addFolder(folders, word);
        }
    }
}

bool isBareIcuName(const char *name)
{
    return name != nullptr && std::strncmp(name, "libicu", 6) == 0 && std::strchr(name, '/') == nullptr;
}

// True when some folder holds an ICU common library, so that a name missing
// from every folder is known to be missing, not merely installed elsewhere.
bool icuInFolders()
{
    static const bool found = [] {
        for (const std::string &folder : libload::libraryFolders()) {
            DIR *dir = ::opendir(folder.c_str());
            if (dir == nullptr)
                continue;
            bool hit = false;
            while (const dirent *entry = ::readdir(dir)) {
                // The twelve characters end with the dot, so a versioned name such as
                // libicuuc.so.74 counts and a plain libicuuc.so does not.
                if (std::strncmp(entry->d_name, "libicuuc.so.", 12) == 0) {
                    hit = true;
                    break;
                }
            }
            ::closedir(dir);
            if (hit)
                return true;
        }
        return false;
    }();
    return found;
}

} // namespace

namespace libload {

const std::vector<std::string> &libraryFolders()
{
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> list;
        if (const char *env = ::getenv("LD_LIBRARY_PATH")) {
            std::string all(env);
            size_t start = 0;
            // The test is <= because a separator at the end leaves start equal to the size:
            // "/a:/b;" gives "/a", "/b" and an empty piece, which addFolder() drops.
            while (start <= all.size()) {
                const size_t end = all.find_first_of(":;", start);
                addFolder(list, all.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        readConf("/etc/ld.so.conf", list, 0);
        for (const char *folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64",
                                   "/lib", "/usr/lib"})
            addFolder(list, folder);
        return list;
    }();
    return folders;
}

bool lookupActive()
{
    // A call by a name with a folder is passed through untouched; it only
    // tells whether the call came here.
    reached().store(false);
    // A null name asks for the main program, so nothing new is loaded, and dlclose gives back the
    // reference taken.
    if (void *self = ::dlopen(nullptr, RTLD_LAZY))
        ::dlclose(self);
    return reached().load();
}

} // namespace libload

extern "C" __attribute__((visibility("default"))) void *dlopen(const char *name, int flags)
{
    reached().store(true, std::memory_order_relaxed);
    const DlopenFn real = realDlopen();
    // The name is tested first, so calls for other libraries never set off the scan of the
    // folders.
    if (!isBareIcuName(name) || !icuInFolders())
        return real(name, flags);
    // Holds at least one folder, since icuInFolders() found a file in one; front() below relies on
    // it.
    const std::vector<std::string> &folders = libload::libraryFolders();
    for (const std::string &folder : folders) {
        const std::string path = folder + '/' + name;
        // Found, so the bare name is passed on, not this path: the linker makes its own search and
        // choice.
        if (::access(path.c_str(), F_OK) == 0)
            return real(name, flags);
    }
    // Missing from every folder: fail by its path in the first one, which
    // costs one open and leaves the usual message for dlerror().
    return real((folders.front() + '/' + name).c_str(), flags);
}
