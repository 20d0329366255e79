// The journal's format: two lines of text and then the bytes,
//
//   dweller journal 2
//   file DEVICE INODE changed CHANGED old OLD_LENGTH new NEW_LENGTH sum FNV1A64
//   <the old bytes><the new bytes>
//
// the sum taken over the old bytes and then the new ones, so that a journal
// cut short, or damaged, is never taken for a whole one.
#include "journal.h"

#include "platform.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

const char magic[] = "dweller journal 2\n";

uint64_t fnv1a(uint64_t h, const char* p, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

constexpr uint64_t fnv_basis = 0xcbf29ce484222325ull;

// Reads one decimal number (no sign) at text[*at], moving past it.
bool number_at(const std::string& text, size_t* at, uint64_t* value)
{
    size_t start = *at;
    uint64_t v = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 20)
        v = v * 10 + static_cast<uint64_t>(text[(*at)++] - '0');
    *value = v;
    return *at > start;
}

bool word_at(const std::string& text, size_t* at, const char* word)
{
    size_t n = std::strlen(word);
    if (text.compare(*at, n, word) != 0)
        return false;
    *at += n;
    return true;
}

}  // namespace

std::string journal_head(uint64_t device, uint64_t inode, uint64_t changed, const std::string& old_bytes,
                         const char* data, size_t n)
{
    uint64_t sum = fnv1a(fnv1a(fnv_basis, old_bytes.data(), old_bytes.size()), data, n);
    char line[192];
    std::snprintf(line, sizeof line,
                  "file %" PRIu64 " %" PRIu64 " changed %" PRIu64 " old %zu new %zu sum %016" PRIx64 "\n", device,
                  inode, changed, old_bytes.size(), n, sum);
    return magic + std::string(line);
}

int journal_read(const std::string& text, tjournal* j)
{
    size_t magic_size = sizeof magic - 1;
    if (text.size() < magic_size)
        return text.compare(0, text.size(), magic, text.size()) == 0 ? journal_cut : journal_foreign;
    if (text.compare(0, magic_size, magic) != 0)
        return journal_foreign;
    size_t at = magic_size;
    uint64_t old_size, new_size, sum = 0;
    bool head = word_at(text, &at, "file ") && number_at(text, &at, &j->device) && word_at(text, &at, " ") &&
                number_at(text, &at, &j->inode) && word_at(text, &at, " changed ") &&
                number_at(text, &at, &j->changed) && word_at(text, &at, " old ") && number_at(text, &at, &old_size) &&
                word_at(text, &at, " new ") && number_at(text, &at, &new_size) && word_at(text, &at, " sum ");
    for (int i = 0; head && i < 16; i++, at++) {
        char c = at < text.size() ? text[at] : 0;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        head = digit >= 0;
        sum = sum << 4 | static_cast<uint64_t>(digit);
    }
    if (!head || !word_at(text, &at, "\n") || text.size() - at != old_size + new_size)
        return journal_cut;
    if (fnv1a(fnv_basis, text.data() + at, text.size() - at) != sum)
        return journal_cut;
    j->old_bytes.assign(text, at, old_size);
    j->new_bytes.assign(text, at + old_size, new_size);
    return journal_whole;
}

int journal_verdict(const tjournal& j, const std::string& now)
{
    if (now == j.new_bytes)
        return sys_recover_finished;
    if (now == j.old_bytes)
        return sys_recover_undone;
    const std::string& longer = j.old_bytes.size() > j.new_bytes.size() ? j.old_bytes : j.new_bytes;
    const std::string& shorter = &longer == &j.old_bytes ? j.new_bytes : j.old_bytes;
    // The rewrite writes the new bytes from the start and then cuts the file
    // to their length; putting the old ones back does the same with them.
    // Each byte is therefore one of the two, and the length between theirs.
    if (now.size() > longer.size() || now.size() < shorter.size())
        return sys_recover_none;
    for (size_t i = 0; i < now.size(); i++) {
        bool is_new = i < j.new_bytes.size() && now[i] == j.new_bytes[i];
        bool is_old = i < j.old_bytes.size() && now[i] == j.old_bytes[i];
        if (!is_new && !is_old)
            return sys_recover_none;
    }
    return sys_recover_torn;
}
