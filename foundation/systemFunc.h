// System sounds, memory figures and a deep copy of nested arrays that keeps their sharing.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// reference, possibly the same array twice or the array itself), objects (shared), colour
// objects, dimensions and callables.
struct ArrayValue;
using Array = std::shared_ptr<std::vector<ArrayValue>>;
// A colour object: red, green and blue from 0 to 255.
struct ArrayColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const ArrayColor&) const = default;
};
// A dimension object: a width and a height.
struct ArrayDimension {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const ArrayDimension&) const = default;
};
// A callable (code block): takes one number, returns a value (a number or a text). Copies share it.
using ArrayCallable = std::function<ArrayValue(double)>;
struct ArrayValue {
    std::variant<std::monostate, double, bool, std::string, Array, std::shared_ptr<void>, ArrayColor,
                 ArrayDimension, ArrayCallable>
        v;

    ArrayValue() = default;
    ArrayValue(std::monostate) {}
    ArrayValue(double d) : v(d) {}
    ArrayValue(int n) : v(static_cast<double>(n)) {}
    // Only a real logic value (no pointer or other type that converts to one).
    template <class B>
        requires std::same_as<B, bool>
    ArrayValue(B b) : v(b)
    {
    }
    ArrayValue(std::string t) : v(std::move(t)) {}
    ArrayValue(const char* t) : v(std::string(t ? t : "")) {}
    ArrayValue(Array a) : v(std::move(a)) {}
    ArrayValue(std::shared_ptr<void> o) : v(std::move(o)) {}
    ArrayValue(ArrayColor c) : v(c) {}
    ArrayValue(ArrayDimension d) : v(d) {}
    ArrayValue(ArrayCallable f) : v(std::move(f)) {}

    bool isNil() const { return std::holds_alternative<std::monostate>(v); }
    bool isNumber() const { return std::holds_alternative<double>(v); }
    bool isColor() const { return std::holds_alternative<ArrayColor>(v); }
    bool isDimension() const { return std::holds_alternative<ArrayDimension>(v); }
    bool isCallable() const { return std::holds_alternative<ArrayCallable>(v) && std::get<ArrayCallable>(v); }
    bool isArray() const { return std::holds_alternative<Array>(v) && std::get<Array>(v) != nullptr; }
    // The value as a number, or the fallback when it is none.
    double numberOr(double fallback) const { return isNumber() ? std::get<double>(v) : fallback; }
};

// Element access by the 1-based element numbers the descriptions use. An element beyond the end
// (or of no array) reads as nothing; writing beyond the end lengthens the array with nothing.
const ArrayValue& arrayElement(const Array& array, std::size_t element);
void arraySetElement(const Array& array, std::size_t element, ArrayValue value);

// The element as a number when it is one and (if given) valid by the test; otherwise the
// fallback, which is then written back into the element (when there is an array).
double arrayNumberOr(const Array& array, std::size_t element, double fallback,
                     const std::function<bool(double)>& valid = {});
// Copies every array level; an array met twice is copied once and its copy used both times, so
// arrays that hold themselves are copied too. Other elements are taken over (objects shared).
// No array gives no array.
Array aClone2(const Array& source);
