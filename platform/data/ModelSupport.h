#pragma once

// Internal helpers shared by the dataset models.

#include "platform/data/DataSet.h"

#include <QPointer>
#include <QVariant>
#include <exception>
#include <functional>

namespace data::detail {

// The value of `resultField` in the first visible record of `source` whose `keyField` equals
// `key`; null when the key is null, nothing matches or the source is gone.
QVariant lookupValue(const DataSet *source, int keyField, int resultField, const QVariant &key);

// Writes `value` into field `field` of the record at `pos`: moves there, edits, assigns, posts.
// The value is converted first, so a bad one changes nothing; when a change handler fails the
// value stays (the handlers saw it) and the record is posted before the failure goes on.
void writeValue(DataSet &dataSet, int pos, int field, const QVariant &value);

// Runs `f`; the exception that escaped it, or null.
std::exception_ptr failureOf(const std::function<void()> &f);

} // namespace data::detail
