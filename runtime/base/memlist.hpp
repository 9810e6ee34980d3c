// Memory lists: an ordered list of entries of one shape, numbered from 1.
//
// get(n) makes entry n the current entry; put() writes the current entry
// back, del() removes it. Positions out of range are refused (false), never
// undefined: a list page is often asked for the row below its last entry.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace orb {

template <class T>
class MemList {
public:
    // Appends at the end; the new entry becomes the current one.
    void add(const T& e) {
        v_.push_back(e);
        cur_ = v_.size();
    }
    // Inserts so that the entry is number pos (1..count()+1; past the end
    // appends). The new entry becomes the current one.
    void add(const T& e, size_t pos) {
        if (pos < 1) pos = 1;
        if (pos > v_.size()) { add(e); return; }
        v_.insert(v_.begin() + static_cast<std::ptrdiff_t>(pos - 1), e);
        cur_ = pos;
    }
    // The same, taking the entry over.
    void add(T&& e) {
        v_.push_back(std::move(e));
        cur_ = v_.size();
    }
    bool get(size_t pos, T& out) {
        if (pos < 1 || pos > v_.size()) return false;
        cur_ = pos;
        out = v_[pos - 1];
        return true;
    }
    // The entry itself (nullptr out of range); does not change the current entry.
    const T* at(size_t pos) const { return pos >= 1 && pos <= v_.size() ? &v_[pos - 1] : nullptr; }
    T* at(size_t pos) { return pos >= 1 && pos <= v_.size() ? &v_[pos - 1] : nullptr; }
    bool put(const T& e) {
        if (cur_ < 1 || cur_ > v_.size()) return false;
        v_[cur_ - 1] = e;
        return true;
    }
    // Removes the current entry; the entry after it (if any) takes its number
    // and becomes current.
    bool del() {
        if (cur_ < 1 || cur_ > v_.size()) return false;
        v_.erase(v_.begin() + static_cast<std::ptrdiff_t>(cur_ - 1));
        if (cur_ > v_.size()) cur_ = v_.size();
        return true;
    }
    size_t count() const { return v_.size(); }
    size_t current() const { return cur_; }   // 0: none
    void free() {
        v_.clear();
        v_.shrink_to_fit();
        cur_ = 0;
    }
    bool empty() const { return v_.empty(); }
    // Empties the list as free() does, keeping the room for as many entries.
    void clear() {
        v_.clear();
        cur_ = 0;
    }

private:
    std::vector<T> v_;
    size_t cur_ = 0;
};

}  // namespace orb
