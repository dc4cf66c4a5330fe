#include "extension/cache/detail/payload_objects.hpp"

#include <charconv>
#include <cstdint>

#include "extension/cache/detail/python_values.hpp"

namespace tovra::extension::cache::detail {
namespace {

namespace cpython = platform::cpython;
using native::cache::CanonicalValue;

// Texts up to this length are compared with the one the previous object held under the same key.
constexpr std::size_t kSharedText = 64;
// Objects of more keys, and more distinct sets of keys than this, are built without a model.
constexpr std::size_t kMostShapedKeys = 32;
constexpr std::size_t kMostShapes = 256;

// An int of its decimal text: a machine integer where the text fits one, else Python's parse.
PyObject* integer_object(const std::string& digits) {
    long long number = 0;
    const char* const end = digits.data() + digits.size();
    if (digits.size() <= 18) {
        const auto parsed = std::from_chars(digits.data(), end, number);
        if (parsed.ec == std::errc() && parsed.ptr == end) {
            return PyLong_FromLongLong(number);
        }
    }
    return PyLong_FromString(digits.c_str(), nullptr, 10);
}

}  // namespace

// One set of keys, in order: their interned strs, a dict of exactly those keys (each holding
// None) that new objects copy, and per key the last short text an object held under it.
struct PayloadObjects::Shape {
    std::vector<std::string_view> keys;  // the texts of keys_'s entries
    std::vector<PyObject*> key_objects;  // borrowed from keys_
    cpython::OwnedRef model;             // null when the keys are not distinct
    std::vector<std::string> last_texts;
    std::vector<cpython::OwnedRef> last_objects;
};

PayloadObjects::PayloadObjects() = default;
PayloadObjects::~PayloadObjects() = default;

PyObject* PayloadObjects::build(const CanonicalValue& value) {
    switch (value.kind()) {
        case CanonicalValue::Kind::null:
            return Py_NewRef(Py_None);
        case CanonicalValue::Kind::boolean:
            return PyBool_FromLong(*value.as_bool() ? 1 : 0);
        case CanonicalValue::Kind::integer:
            return integer_object(*value.integer_text());
        case CanonicalValue::Kind::string:
            return text_to_python(*value.as_str());
        case CanonicalValue::Kind::list:
            return list_to_python(*value.items(),
                                  [&](const CanonicalValue& item) { return build(item); });
        case CanonicalValue::Kind::object:
            return object(*value.members());
    }
    return nullptr;
}

PyObject* PayloadObjects::object(const CanonicalValue::Object& members) {
    Shape* shape = shape_of(members);
    if (shape == nullptr && PyErr_Occurred()) {
        return nullptr;
    }
    return shape != nullptr && shape->model ? shaped_object(*shape, members)
                                            : plain_object(members);
}

// Later members of an equal key overwrite earlier ones, as dict assignment does.
PyObject* PayloadObjects::plain_object(const CanonicalValue::Object& members) {
    cpython::OwnedRef dict(PyDict_New());
    if (!dict) {
        return nullptr;
    }
    for (const CanonicalValue::Member& member : members) {
        PyObject* const name = key(member.first);
        cpython::OwnedRef value(name != nullptr ? build(member.second) : nullptr);
        if (!value || PyDict_SetItem(dict.get(), name, value.get()) < 0) {
            return nullptr;
        }
    }
    return dict.release();
}

PyObject* PayloadObjects::shaped_object(Shape& shape, const CanonicalValue::Object& members) {
    cpython::OwnedRef dict(PyDict_Copy(shape.model.get()));
    if (!dict) {
        return nullptr;
    }
    for (std::size_t slot = 0; slot < members.size(); ++slot) {
        cpython::OwnedRef value(member_value(shape, slot, members[slot].second));
        if (!value || PyDict_SetItem(dict.get(), shape.key_objects[slot], value.get()) < 0) {
            return nullptr;
        }
    }
    return dict.release();
}

PyObject* PayloadObjects::member_value(Shape& shape, std::size_t slot,
                                       const CanonicalValue& value) {
    const std::string* text = value.as_str();
    if (text == nullptr || text->size() > kSharedText) {
        return build(value);
    }
    cpython::OwnedRef& last = shape.last_objects[slot];
    if (!last || shape.last_texts[slot] != *text) {
        last = cpython::OwnedRef(text_to_python(*text));
        if (!last) {
            return nullptr;
        }
        shape.last_texts[slot] = *text;
    }
    return Py_NewRef(last.get());
}

PyObject* PayloadObjects::key(std::string_view text) {
    const auto found = keys_.find(std::string(text));
    if (found != keys_.end()) {
        return found->second.get();
    }
    PyObject* made = text_to_python(text);
    if (made == nullptr) {
        return nullptr;
    }
    PyUnicode_InternInPlace(&made);
    return keys_.emplace(std::string(text), cpython::OwnedRef(made)).first->second.get();
}

PayloadObjects::Shape* PayloadObjects::shape_of(const CanonicalValue::Object& members) {
    if (members.empty() || members.size() > kMostShapedKeys) {
        return nullptr;
    }
    const auto same_keys = [&](const Shape& shape) {
        if (shape.keys.size() != members.size()) {
            return false;
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (shape.keys[i] != members[i].first) {
                return false;
            }
        }
        return true;
    };
    // Objects of one shape mostly come one after another.
    if (last_shape_ != nullptr && same_keys(*last_shape_)) {
        return last_shape_;
    }
    std::string joined;
    for (const CanonicalValue::Member& member : members) {
        joined.append(member.first).push_back('\0');
    }
    if (const auto found = shapes_.find(joined); found != shapes_.end()) {
        last_shape_ = found->second.get();
        return last_shape_;
    }
    if (shapes_.size() >= kMostShapes) {
        return nullptr;
    }
    auto shape = std::make_unique<Shape>();
    cpython::OwnedRef model(PyDict_New());
    if (!model) {
        return nullptr;
    }
    for (const CanonicalValue::Member& member : members) {
        PyObject* const name = key(member.first);
        if (name == nullptr || PyDict_SetItem(model.get(), name, Py_None) < 0) {
            return nullptr;
        }
        shape->keys.push_back(keys_.find(member.first)->first);
        shape->key_objects.push_back(name);
    }
    if (PyDict_Size(model.get()) == static_cast<Py_ssize_t>(members.size())) {
        shape->model = std::move(model);
    }
    shape->last_texts.resize(members.size());
    shape->last_objects.resize(members.size());
    last_shape_ = shapes_.emplace(std::move(joined), std::move(shape)).first->second.get();
    return last_shape_;
}

}  // namespace tovra::extension::cache::detail
