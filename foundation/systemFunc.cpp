// System sounds, memory figures and array copy.
#include "foundation/systemFunc.h"

#include "platform/sys/memory.h"
#include "platform/sys/sound.h"

int ton(const std::string& name)
{
    // SND_ASYNC returns without waiting. If the sound cannot be played, Beep sounds at 500 Hz for
    // 2 * 1000 / 18 = 111 ms.
    if (!PlaySoundA(name, SND_ALIAS | SND_ASYNC))
        Beep(500, 2 * 1000 / 18);
    return 0;
}

int ton() { return ton("SystemExclamation"); }

double memoryEx(std::uint32_t kind)
{
    // Unknown kinds are rejected before the system is asked.
    if (kind != 0 && kind != 1 && kind != 100)
        return 0.0;
    MEMORYSTATUSEX status;
    if (!GlobalMemoryStatusEx(&status))
        return 0.0;
    if (kind == 0)
        return static_cast<double>(status.ullTotalPhys);
    if (kind == 1)
        return static_cast<double>(status.ullAvailPhys);
    return static_cast<double>(status.dwMemoryLoad);
}

namespace {

// Two parallel lists: index k pairs an original array's storage with the copy made for it. Lookups
// are linear.
struct CopyList {
    std::vector<const std::vector<ArrayValue>*> sources;
    std::vector<Array> copies;
};

void fill(const std::vector<ArrayValue>& source, std::vector<ArrayValue>& copy, CopyList& list)
{
    for (size_t i = source.size(); i-- > 0;) {
        const ArrayValue& e = source[i];
        const Array* sub = std::get_if<Array>(&e.v);
        // Values that are not arrays, and null arrays, are assigned as they are. Objects and
        // callables end up shared between original and copy.
        if (sub == nullptr || !*sub) {
            copy[i] = e;
            continue;
        }
        const std::vector<ArrayValue>* raw = sub->get();
        Array found;
        for (size_t k = list.sources.size(); k-- > 0;) {
            if (list.sources[k] == raw) {
                found = list.copies[k];
                break;
            }
        }
        // The new copy is registered before its elements are filled, so a path leading back to
        // this array finds the copy instead of recursing forever. For example, if A holds itself
        // at element 1, the copy C is registered first, and C's element 1 becomes C.
        if (!found) {
            // The copy starts with as many nothing elements as the original and is filled by
            // index.
            found = std::make_shared<std::vector<ArrayValue>>(raw->size());
            list.sources.push_back(raw);
            list.copies.push_back(found);
            if (!raw->empty())
                fill(*raw, *found, list);
        }
        copy[i].v = found;
    }
}

} // namespace

Array aClone2(const Array& source)
{
    // A null array is returned as it is; an empty array still gets a new, distinct empty vector.
    if (!source)
        return source;
    Array copy = std::make_shared<std::vector<ArrayValue>>(source->size());
    if (!source->empty()) {
        CopyList list;
        list.sources.push_back(source.get());
        list.copies.push_back(copy);
        fill(*source, *copy, list);
    }
    return copy;
}

const ArrayValue& arrayElement(const Array& array, std::size_t element)
{
    static const ArrayValue nothing;
    // Element 0, an element past the end and a null array all return a reference to one static
    // nothing value, which lives for the whole run.
    if (!array || element == 0 || element > array->size())
        return nothing;
    return (*array)[element - 1];
}

void arraySetElement(const Array& array, std::size_t element, ArrayValue value)
{
    if (!array || element == 0)
        return;
    // Writing element 5 of a two-element array makes it five long, with elements 3 and 4 as
    // nothing.
    if (array->size() < element)
        array->resize(element);
    (*array)[element - 1] = std::move(value);
}

double arrayNumberOr(const Array& array, std::size_t element, double fallback, const std::function<bool(double)>& valid)
{
    const ArrayValue& value = arrayElement(array, element);
    if (value.isNumber() && (!valid || valid(std::get<double>(value.v))))
        return std::get<double>(value.v);
    // A non-number, or a number the test rejects, is overwritten with the fallback. With a null
    // array there is nothing to write, and only the fallback is returned.
    arraySetElement(array, element, fallback);
    return fallback;
}
