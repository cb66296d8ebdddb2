#include "zephrane/xml/note_set.h"

#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

namespace zephrane {

std::string_view NoteSet::entryAt(const std::string& texts, std::size_t at) {
    std::uint32_t length = 0;
    std::memcpy(&length, texts.data() + at, lengthBytes);
    return std::string_view(texts).substr(at + lengthBytes, length);
}

std::size_t NoteSet::nextEntry(const std::string& texts, std::size_t at) {
    return at + lengthBytes + entryAt(texts, at).size();
}

std::size_t NoteSet::slotFor(std::string_view text, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == 0 || entryAt(texts_, held - 1) == text) return slot;
    }
}

void NoteSet::grow() {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (const std::uint32_t held : old) {
        if (held == 0) continue;
        const std::string_view text = entryAt(texts_, held - 1);
        slots_[slotFor(text, std::hash<std::string_view>{}(text))] = held;
    }
}

bool NoteSet::insert(std::string_view text) {
    if ((size_ + 1) * 2 > slots_.size()) grow();  // at most half the slots taken
    const std::size_t slot = slotFor(text, std::hash<std::string_view>{}(text));
    if (slots_[slot] != 0) return false;
    const std::size_t start = texts_.size();
    if (text.size() > std::numeric_limits<std::uint32_t>::max() ||
        start + lengthBytes + text.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many noted texts");
    const auto length = static_cast<std::uint32_t>(text.size());
    texts_.append(reinterpret_cast<const char*>(&length), lengthBytes);
    texts_.append(text);
    slots_[slot] = static_cast<std::uint32_t>(start + 1);
    ++size_;
    return true;
}

bool NoteSet::contains(std::string_view text) const {
    if (slots_.empty()) return false;
    return slots_[slotFor(text, std::hash<std::string_view>{}(text))] != 0;
}

}  // namespace zephrane
