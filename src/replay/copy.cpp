/*
 * Takes and puts back snapshots of a paused run. run_copy cuts the fiber's stack and the screen
 * into 4096-byte pages, reuses a page of the earlier copy where the bytes match, packs the others,
 * and stores the remaining state beside them; run_restore unpacks both and hands each part back to
 * its owner. Pages are const and reference counted, so an earlier copy may be destroyed while
 * later ones still use its pages.
 */
#include "copy.h"

#include <cstring>

#include "fiber.h"
#include "rand.h"

namespace {

constexpr size_t page_size = 4096;

// A page's bytes as runs of equal words, or as they are where that is not
// smaller.
std::shared_ptr<const tpage_bytes> pack(const unsigned char* bytes, size_t n)
{
    auto page = std::make_shared<tpage_bytes>();
    page->size = n;
    const size_t words = (n + 7) / 8;
    // Zero padding gives a short last word a definite value: 13 bytes become 2 words, the last 3
    // bytes zero.
    std::vector<uint64_t> raw(words, 0);
    std::memcpy(raw.data(), bytes, n);
    for (size_t i = 0; i < words;) {
        size_t run = 1;
        while (i + run < words && raw[i + run] == raw[i])
            run++;
        page->words.push_back(run);
        page->words.push_back(raw[i]);
        i += run;
        // Pairs that already take as many words as the raw form cannot win, so the scan stops. A
        // full page is 512 words: one repeated value packs to 2, while 256 runs reach 512 and stay
        // raw.
        if (page->words.size() >= words)
            break;
    }
    page->runs = page->words.size() < words;
    if (!page->runs)
        page->words = std::move(raw);
    return page;
}

void unpack(const tpage_bytes& page, unsigned char* bytes)
{
    if (!page.runs) {
        std::memcpy(bytes, page.words.data(), page.size);
        return;
    }
    size_t at = 0;
    for (size_t i = 0; i + 1 < page.words.size(); i += 2)
        for (uint64_t k = 0; k < page.words[i]; k++, at += 8) {
            // The last word is cut at the page's size, so the padding is never written past the
            // caller's buffer.
            const size_t n = page.size - at < 8 ? page.size - at : 8;
            std::memcpy(bytes + at, &page.words[i + 1], n);
        }
}

bool same(const tpage_bytes& page, const unsigned char* bytes, size_t n)
{
    if (page.size != n)
        return false;
    if (!page.runs)
        return std::memcmp(page.words.data(), bytes, n) == 0;
    std::vector<unsigned char> was(n);
    unpack(page, was.data());
    return std::memcmp(was.data(), bytes, n) == 0;
}

// Page k holds the bytes that lie k pages below the end (the first page of
// the bytes may be short): a stack grows down, so the frames of the same
// calls lie at the same pages from one copy to the next.
void page(tpaged& out, const unsigned char* bytes, size_t size, const tpaged* like)
{
    out.size = size;
    const size_t n = (size + page_size - 1) / page_size;
    out.pages.assign(n, nullptr);
    // With 10000 bytes, page 0 is bytes 5904 to 9999, page 1 is 1808 to 5903 and page 2 the first
    // 1808.
    for (size_t k = 0; k < n; k++) {
        const size_t end = size - k * page_size;
        const size_t start = end > page_size ? end - page_size : 0;
        if (like && k < like->pages.size() && same(*like->pages[k], bytes + start, end - start))
            out.pages[k] = like->pages[k];
        else
            out.pages[k] = pack(bytes + start, end - start);
    }
}

void unpage(const tpaged& in, unsigned char* bytes)
{
    for (size_t k = 0; k < in.pages.size(); k++) {
        const tpage_bytes& p = *in.pages[k];
        unpack(p, bytes + in.size - k * page_size - p.size);
    }
}

}  // namespace

bool run_copyable()
{
    return fiber_copyable();
}

void run_copy(trun_copy& copy, const trun_copy* like)
{
    tfiber_copy fiber;
    fiber_copy(fiber);
    page(copy.stack, fiber.stack.data(), fiber.stack.size(), like ? &like->stack : nullptr);
    copy.registers = std::move(fiber.more);
    page(copy.screen, reinterpret_cast<const unsigned char*>(&screen), sizeof screen, like ? &like->screen : nullptr);
    copy.rand = game_rand_state();
    copy.line = readline_state();
    vt_save(copy.script);
    copy.files = overlay_saved();
}

void run_restore(const trun_copy& copy)
{
    tfiber_copy fiber;
    // unpage writes in place, so the buffer must have its full size first.
    fiber.stack.resize(copy.stack.size);
    unpage(copy.stack, fiber.stack.data());
    fiber.more = copy.registers;
    fiber_restore(fiber);
    unpage(copy.screen, reinterpret_cast<unsigned char*>(&screen));
    game_rand_restore(copy.rand);
    readline_restore(copy.line);
    vt_load(copy.script);
    overlay_restore(copy.files);
}

// The bytes of the pages of paged not shared with like's.
static size_t own_bytes(const tpaged& paged, const tpaged* like)
{
    size_t bytes = paged.pages.size() * sizeof paged.pages[0];
    // Compares pointers, not contents, at the same index where page() looks for a match; a shared
    // page costs only its pointer.
    for (size_t k = 0; k < paged.pages.size(); k++)
        if (!like || k >= like->pages.size() || like->pages[k] != paged.pages[k])
            bytes += sizeof(tpage_bytes) + paged.pages[k]->words.size() * 8;
    return bytes;
}

size_t run_copy_bytes(const trun_copy& copy, const trun_copy* like)
{
    return sizeof copy + copy.registers.size() + own_bytes(copy.stack, like ? &like->stack : nullptr) +
           own_bytes(copy.screen, like ? &like->screen : nullptr);
}
