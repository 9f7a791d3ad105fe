#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace soap {

inline const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kEncodingNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
inline const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

enum class Kind : std::uint8_t
{
    Int,
    Double,
    Bool,
    String,
    Record,
    Array
};

struct RecordDesc;
struct ArrayDesc;

// Wire type of a value: a scalar, or a record / array described by static descriptors.
struct Type
{
    Kind kind = Kind::Int;
    const RecordDesc *record = nullptr;
    const ArrayDesc *array = nullptr;

    static Type Int() { return {Kind::Int}; }
    static Type Double() { return {Kind::Double}; }
    static Type Bool() { return {Kind::Bool}; }
    static Type String() { return {Kind::String}; }
    static Type Record(const RecordDesc &r) { return {Kind::Record, &r, nullptr}; }
    static Type Array(const ArrayDesc &a) { return {Kind::Array, nullptr, &a}; }

    bool operator==(const Type &o) const { return kind == o.kind && record == o.record && array == o.array; }
};

struct FieldDesc
{
    QString name;
    Type type;
};

// A structure on the wire: its XML type is `name` in namespace `ns`; fields in wire order.
struct RecordDesc
{
    QString ns;
    QString name;
    std::vector<FieldDesc> fields;
};

// A SOAP-encoded array type (e.g. TArr_TGoodInfo) with its element type.
struct ArrayDesc
{
    QString ns;
    QString name;
    Type element;
};

// A decoded or to-be-encoded value. Records keep their fields positionally, in the order of
// their descriptor; arrays keep their items.
struct Value
{
    Kind kind = Kind::Int;
    std::int32_t i = 0;
    double d = 0;
    bool b = false;
    QString s;
    std::vector<Value> items;

    static Value ofInt(std::int32_t v)
    {
        Value x;
        x.kind = Kind::Int;
        x.i = v;
        return x;
    }
    static Value ofDouble(double v)
    {
        Value x;
        x.kind = Kind::Double;
        x.d = v;
        return x;
    }
    static Value ofBool(bool v)
    {
        Value x;
        x.kind = Kind::Bool;
        x.b = v;
        return x;
    }
    static Value ofString(QString v)
    {
        Value x;
        x.kind = Kind::String;
        x.s = std::move(v);
        return x;
    }
    // The zero value of a type: 0, empty, false, a record of zero fields, an empty array.
    static Value defaultOf(const Type &t);

    bool operator==(const Value &o) const
    {
        return kind == o.kind && i == o.i && (d == o.d || (d != d && o.d != o.d)) && b == o.b && s == o.s &&
               items == o.items;
    }
};

// Named, typed part of a message: an operation parameter, a result or a header.
struct ParamDesc
{
    QString name;
    Type type;
    bool io = false; // passed by reference: sent, and read back from the answer
};

struct OpDesc
{
    int number = 0; // position in the interface, 1-based
    QString name;
    std::vector<ParamDesc> params;
    Type result = Type::Bool();
};

// An interface of a service: its namespace and its operations.
struct ServiceDesc
{
    QString ns;
    std::vector<OpDesc> ops;

    const OpDesc *find(const QString &name) const
    {
        for (const OpDesc &op : ops) {
            if (op.name == name)
                return &op;
        }
        return nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// Typed records: a binding maps a C++ struct's members to a record descriptor.

template<class T> class RecordBinding;

template<class T> struct FieldBinding
{
    QString name;
    Type type;
    std::function<Value(const T &)> get;
    std::function<void(T &, const Value &)> set;
};

template<class T> FieldBinding<T> bindField(const char *name, std::int32_t T::*m)
{
    return {QString::fromLatin1(name), Type::Int(), [m](const T &o) { return Value::ofInt(o.*m); },
            [m](T &o, const Value &v) { o.*m = v.i; }};
}
template<class T> FieldBinding<T> bindField(const char *name, double T::*m)
{
    return {QString::fromLatin1(name), Type::Double(), [m](const T &o) { return Value::ofDouble(o.*m); },
            [m](T &o, const Value &v) { o.*m = v.d; }};
}
template<class T> FieldBinding<T> bindField(const char *name, bool T::*m)
{
    return {QString::fromLatin1(name), Type::Bool(), [m](const T &o) { return Value::ofBool(o.*m); },
            [m](T &o, const Value &v) { o.*m = v.b; }};
}
template<class T> FieldBinding<T> bindField(const char *name, QString T::*m)
{
    return {QString::fromLatin1(name), Type::String(), [m](const T &o) { return Value::ofString(o.*m); },
            [m](T &o, const Value &v) { o.*m = v.s; }};
}
// An array of records, e.g. std::vector<TGoodInfo> travelling as TArr_TGoodInfo.
template<class T, class E>
FieldBinding<T> bindField(const char *name, std::vector<E> T::*m, const ArrayDesc &arr)
{
    return {QString::fromLatin1(name), Type::Array(arr),
            [m](const T &o) {
                Value v;
                v.kind = Kind::Array;
                v.items.reserve((o.*m).size());
                for (const E &e : o.*m)
                    v.items.push_back(E::soapBinding().toValue(e));
                return v;
            },
            [m](T &o, const Value &v) {
                std::vector<E> out(v.items.size());
                for (size_t k = 0; k < v.items.size(); ++k)
                    E::soapBinding().fromValue(v.items[k], out[k]);
                o.*m = std::move(out);
            }};
}

template<class T> class RecordBinding
{
public:
    RecordBinding(QString ns, QString name, std::vector<FieldBinding<T>> fields) : m_fields(std::move(fields))
    {
        m_desc.ns = std::move(ns);
        m_desc.name = std::move(name);
        for (const auto &f : m_fields)
            m_desc.fields.push_back({f.name, f.type});
    }

    const RecordDesc &desc() const { return m_desc; }
    Type type() const { return Type::Record(m_desc); }

    Value toValue(const T &o) const
    {
        Value v;
        v.kind = Kind::Record;
        v.items.reserve(m_fields.size());
        for (const auto &f : m_fields)
            v.items.push_back(f.get(o));
        return v;
    }
    void fromValue(const Value &v, T &o) const
    {
        if (v.kind != Kind::Record || v.items.size() != m_fields.size())
            throw std::logic_error("record value does not match its binding");
        for (size_t k = 0; k < m_fields.size(); ++k)
            m_fields[k].set(o, v.items[k]);
    }

private:
    RecordDesc m_desc;
    std::vector<FieldBinding<T>> m_fields;
};

} // namespace soap
