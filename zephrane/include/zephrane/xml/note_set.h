#pragma once
// NoteSet: a set of short texts (the ids and references a write notes), kept compactly: their
// bytes one after another in one string, found through a table of their places. A document's
// ids are tens of thousands of texts of a few bytes each: a node-based set spends some
// sixty bytes on each of them beside the text itself.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zephrane {

class NoteSet {
  public:
    /// Adds the text; false when it was already there.
    bool insert(std::string_view text);
    bool contains(std::string_view text) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    /// The texts in the order they were first added.
    class iterator {
      public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;
        using pointer = void;
        using reference = std::string_view;

        iterator() = default;
        std::string_view operator*() const { return NoteSet::entryAt(*texts_, at_); }
        iterator& operator++() {
            at_ = NoteSet::nextEntry(*texts_, at_);
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

      private:
        friend class NoteSet;
        iterator(const std::string* texts, std::size_t at) : texts_(texts), at_(at) {}
        const std::string* texts_ = nullptr;
        std::size_t at_ = 0;
    };
    iterator begin() const { return {&texts_, 0}; }
    iterator end() const { return {&texts_, texts_.size()}; }

  private:
    // Each text is its length (four bytes) and its bytes; a slot holds one more than the
    // start of a text in `texts_`, or 0 when free.
    static constexpr std::size_t lengthBytes = 4;
    static std::string_view entryAt(const std::string& texts, std::size_t at);
    static std::size_t nextEntry(const std::string& texts, std::size_t at);
    /// The slot that holds the text, or the free slot where it would go.
    std::size_t slotFor(std::string_view text, std::size_t hash) const;
    void grow();

    std::string texts_;
    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
};

}  // namespace zephrane
