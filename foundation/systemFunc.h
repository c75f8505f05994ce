// System sounds, memory figures and a deep copy of nested arrays that keeps their sharing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// Plays a named system sound without waiting ("SystemHand", "SystemAsterisk",
// "SystemExclamation"); when it cannot be played, a 500 Hz tone of 2/18 s. Returns 0.
int ton(const std::string& name);
// A sound name that is not a text: "SystemExclamation".
int ton();

// Memory figures: kind 0 total physical memory in bytes, 1 available physical memory in bytes,
// 100 memory load in percent; 0 for another kind or when the system gives none.
double memoryEx(std::uint32_t kind);

// A nested array: elements are nothing, numbers, logic values, texts, arrays (shared by
// reference, possibly the same array twice or the array itself) and objects (shared).
struct ArrayValue;
using Array = std::shared_ptr<std::vector<ArrayValue>>;
struct ArrayValue {
    std::variant<std::monostate, double, bool, std::string, Array, std::shared_ptr<void>> v;
};
// Copies every array level; an array met twice is copied once and its copy used both times, so
// arrays that hold themselves are copied too. Other elements are taken over (objects shared).
// No array gives no array.
Array aClone2(const Array& source);
