/*
 * Builds a type's zero value, recursing through record fields so that positional access finds
 * every slot filled.
 */
#include "platform/soap/SoapTypes.h"

namespace soap {

Value Value::defaultOf(const Type &t)
{
    Value v;
    v.kind = t.kind;
    if (t.kind == Kind::Record) {
        v.items.reserve(t.record->fields.size());
        for (const FieldDesc &f : t.record->fields)
            v.items.push_back(defaultOf(f.type));
    }
    return v;
}

} // namespace soap
