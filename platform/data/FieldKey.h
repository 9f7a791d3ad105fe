#pragma once

#include <QString>
#include <atomic>

namespace data {

// What a dataset is declared as: the keys of its fields belong to one shape, and a dataset
// defined with keys of a shape refuses the keys of any other.
struct Shape
{
    const char *name;
};

// A field of a shape by its declared name. A dataset learns the key's field index when the field
// is added by key, so a read by key is an array access, not a search by name. Keys are declared
// once, beside the shape's definition, with DATA_FIELD_KEY.
class FieldKey
{
public:
    constexpr FieldKey(const Shape &shape, const char *name) : m_shape(&shape), m_name(name) {}
    FieldKey(const FieldKey &) = delete;
    FieldKey &operator=(const FieldKey &) = delete;

    const Shape &shape() const { return *m_shape; }
    QLatin1String name() const { return QLatin1String(m_name); }

    // A number of its own among all keys of the program, given at first use; the datasets index
    // their key tables by it.
    int slot() const
    {
        const int s = m_slot.load(std::memory_order_relaxed);
        return s >= 0 ? s : assignSlot();
    }

private:
    int assignSlot() const;

    const Shape *m_shape;
    const char *m_name;
    mutable std::atomic<int> m_slot{-1};
};

} // namespace data

// Declares the key of field `field` of the shape `shape` (a data::Shape in scope), named as the
// field is.
#define DATA_FIELD_KEY(shape, field)                                                                         \
    inline const ::data::FieldKey field                                                                      \
    {                                                                                                        \
        shape, #field                                                                                        \
    }
