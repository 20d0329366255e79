// The journal's rules on Windows, through the disk's own calls: the user's
// own journal of a torn page counts, and is settled only as chosen; one in a
// folder that others may write in (by its access list), one that others may
// write, a link, one made for another file and one too large are ignored,
// the page left as it is; a save in place with no folder of the user's
// alone for its journal is refused; locks are waited for a while, then said.
// Run in an empty folder (smoke.sh).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disk.h"
#include "files_test_hook.h"
#include "journal.h"
#include "platform.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        failures++;
    }
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string page_of(int glyph)
{
    std::string text;
    for (int y = 0; y < 25; y++) {
        for (int x = 0; x < 80; x++)
            text += std::to_string(glyph) + "\t7" + (x < 79 ? "\t" : "");
        text += y < 24 ? "\r\n" : "";
    }
    return text;
}

const std::string old_text = page_of(176), new_text = page_of(219);

// The page at name torn by a rewrite to new_text cut off after 5000 bytes, and
// its journal (another inode's with other_inode) at journal; its path.
std::string tear(const std::string& name, const std::string& journal, bool other_inode = false)
{
    spit(name, old_text);
    tfs_file file;
    tfs_info st;
    fs_open(name, fs_reading, &file);
    fs_info(file, &st);
    fs_close(file);
    spit(journal, journal_head(st.device, st.inode + other_inode, st.changed, old_text, new_text.data(),
                               new_text.size()) +
                      old_text + new_text);
    spit(name, new_text.substr(0, 5000) + old_text.substr(5000));
    return journal;
}

std::string id_of(const std::string& name)
{
    tfs_info st;
    fs_look(name, true, &st);
    return std::to_string(st.device) + "-" + std::to_string(st.inode) + ".journal";
}

// Lets everyone write the file or folder at path (its access list).
void share(const std::string& path)
{
    EXPLICIT_ACCESSW everyone = {};
    everyone.grfAccessPermissions = GENERIC_ALL;
    everyone.grfAccessMode = GRANT_ACCESS;
    everyone.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    everyone.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    PACL acl = nullptr;
    std::wstring wide(path.begin(), path.end());
    check(SetEntriesInAclW(1, &everyone, nullptr, &acl) == ERROR_SUCCESS &&
              SetNamedSecurityInfoW(&wide[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                                    nullptr) == ERROR_SUCCESS,
          "an access list for everyone on " + path);
    LocalFree(acl);
}

// Every look and choice at name says the journal is ignored, and why; the
// page and the journal stay as they are.
void ignored(const std::string& name, const std::string& journal, const char* why)
{
    std::string page = slurp(name), kept = slurp(journal);
    for (int choice : {sys_recover_look, sys_recover_old, sys_recover_new}) {
        std::vector<disk_ignored> said;
        int found = disk_recover_named(name, choice, &said);
        check(found == sys_recover_ignored, journal + ": found " + std::to_string(found));
        check(said.size() == 1 && said[0].why && std::strcmp(said[0].why, why) == 0,
              journal + ": said " + (said.empty() ? "nothing" : said[0].why) + ", not " + why);
    }
    check(slurp(name) == page, name + " was changed");
    check(slurp(journal) == kept, journal + " was changed");
}

int save(const std::string& name)
{
    return disk_replace_named(name, new_text.data(), static_cast<int>(new_text.size()), true);
}

}  // namespace

int main()
{
    CreateDirectoryW(L"state", nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", L"state");
    CreateDirectoryW(L"mine", nullptr);

    // The user's own journal in the state folder: a look changes nothing,
    // and the old page comes back when chosen.
    spit("mine\\a.scr", old_text);
    CreateHardLinkW(L"mine\\b.scr", L"mine\\a.scr", nullptr);
    std::string state = "state\\dweller\\" + id_of("mine\\a.scr");
    CreateDirectoryW(L"state\\dweller", nullptr);
    tear("mine\\a.scr", state);
    std::string torn = slurp("mine\\a.scr");
    check(disk_recover_named("mine\\b.scr", sys_recover_look, nullptr) == sys_recover_torn, "a torn page is told");
    check(slurp("mine\\a.scr") == torn, "a look changed the page");
    check(disk_recover_named("mine\\b.scr", sys_recover_old, nullptr) == sys_recover_restored, "the old page back");
    check(slurp("mine\\a.scr") == old_text && GetFileAttributesA(state.c_str()) == INVALID_FILE_ATTRIBUTES,
          "the old page back, the journal gone");

    // The journal others may write, by its access list.
    tear("mine\\a.scr", state);
    share(state);
    ignored("mine\\a.scr", state, "others may write to it");
    DeleteFileA(state.c_str());
    // One made for another file.
    tear("mine\\a.scr", state, true);
    ignored("mine\\a.scr", state, "it was made for another file");
    // One too large to be a journal of this program's.
    tear("mine\\a.scr", state);
    std::filesystem::resize_file(state, (64 << 20) + 1);
    ignored("mine\\a.scr", state, "it is larger than any journal");
    DeleteFileA(state.c_str());
    // A link as the journal, to one that would count.
    tear("mine\\a.scr", "mine\\real.journal");
    std::wstring link(state.begin(), state.end());
    if (CreateSymbolicLinkW(link.c_str(), L"..\\..\\mine\\real.journal", 0) &&
        GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ignored("mine\\a.scr", state, "it is a symbolic link");
        DeleteFileA(state.c_str());
    } else {
        std::printf("skipped the link as the journal: the system made no symbolic link\n");
    }

    // In a folder that everyone may write in: a journal beside the page is
    // ignored, and without a state folder a save in place is refused.
    CreateDirectoryW(L"shared", nullptr);
    share("shared");
    spit("shared\\c.scr", old_text);
    CreateHardLinkW(L"shared\\d.scr", L"shared\\c.scr", nullptr);
    std::string beside = "shared\\.dweller-" + id_of("shared\\c.scr");
    tear("shared\\c.scr", beside);
    ignored("shared\\c.scr", beside, "others may write in its folder");
    DeleteFileA(beside.c_str());
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    check(save("shared\\d.scr") == result_no_journal_place, "a save in place with no folder of the user's alone");
    check(slurp("shared\\c.scr") == slurp("shared\\d.scr"), "the page as it was");
    SetEnvironmentVariableW(L"LOCALAPPDATA", L"state");
    check(save("shared\\d.scr") == 0 && slurp("shared\\c.scr") == new_text, "a save in place, journal in the state folder");

    // Locks: another's shared lock keeps a save in place waiting, then it
    // fails saying so; an exclusive one keeps a reader out.
    files_lock_wait = 200;
    spit("mine\\a.scr", old_text);
    HANDLE other = CreateFileW(L"mine\\a.scr", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    OVERLAPPED o = {};
    check(LockFileEx(other, 0, 0, MAXDWORD, MAXDWORD, &o), "a shared lock of the other's");
    check(save("mine\\b.scr") == result_busy, "a save waits for a reader a while, then says so");
    check(slurp("mine\\a.scr") == old_text, "the page as it was");
    UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &o);
    o = {};
    check(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &o), "an exclusive lock of the other's");
    int file = -1;
    check(disk_open_named("mine\\b.scr", &file) == result_busy, "a reader waits for a save a while, then says so");
    UnlockFileEx(other, 0, MAXDWORD, MAXDWORD, &o);
    CloseHandle(other);
    check(disk_open_named("mine\\b.scr", &file) == 0, "a reader once the lock is let go");
    disk_close_file(file);
    check(save("mine\\b.scr") == 0 && slurp("mine\\a.scr") == new_text, "a save once the lock is let go");
    std::printf(failures ? "%d failed\n" : "ok\n", failures);
    return failures ? 1 : 0;
}
