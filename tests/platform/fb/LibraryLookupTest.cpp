#include "platform/libload/LibraryLookup.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

// The name of an ICU common library installed in the linker's folders, empty
// when there is none.
std::string installedIcuName()
{
    for (const std::string &folder : libload::libraryFolders()) {
        DIR *dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        std::string name;
        while (const dirent *entry = ::readdir(dir)) {
            const char *n = entry->d_name;
            if (std::strncmp(n, "libicuuc.so.", 12) == 0 && std::strchr(n + 12, '.') == nullptr)
                name = n;
        }
        ::closedir(dir);
        if (!name.empty())
            return name;
    }
    return {};
}

TEST(LibraryLookup, SitsAheadOfTheCLibraryInTheProgram)
{
    EXPECT_TRUE(libload::lookupActive());
    const auto &folders = libload::libraryFolders();
    ASSERT_FALSE(folders.empty());
    for (const std::string &folder : folders)
        EXPECT_EQ(folder.front(), '/') << folder;
}

TEST(LibraryLookup, AnswersEachKindOfNameAsTheLinkerWould)
{
    const std::string installed = installedIcuName();
    ASSERT_FALSE(installed.empty()) << "the engine needs an ICU library; none is installed";

    // An ICU version that is not installed fails with the usual message.
    void *absent = ::dlopen("libicuuc.so.4_19", RTLD_NOW);
    EXPECT_EQ(absent, nullptr);
    const char *error = ::dlerror();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::strstr(error, "libicuuc.so.4_19"), nullptr) << error;

    // The installed one loads by its bare name.
    void *present = ::dlopen(installed.c_str(), RTLD_NOW);
    EXPECT_NE(present, nullptr) << ::dlerror();
    if (present)
        ::dlclose(present);

    // Other names and names with a folder go to the linker unchanged.
    EXPECT_EQ(::dlopen("libzb-no-such-library.so.1", RTLD_NOW), nullptr);
    EXPECT_NE(::dlerror(), nullptr);
    void *libc = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(libc, nullptr);
    if (libc)
        ::dlclose(libc);
}

} // namespace
