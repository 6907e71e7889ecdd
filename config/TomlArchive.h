/*
 * Connects cereal's serialization to TOML trees. For each value cereal calls prologue, then the
 * save or load function, then epilogue. The overloads here make a name-value pair set the next
 * name, a record or container open and close a frame, and a number or string go straight to the
 * archive. The archive classes hold the tree, the frame stack and the pending name that these
 * calls share, so each opened level needs its matching close.
 */
#pragma once
// cereal archives over TOML text. Loading is lenient key by key: a missing key or a value of
// another TOML type leaves the destination unchanged. Saving creates tables and arrays lazily,
// so nested records come out as TOML tables and fixed arrays as TOML arrays.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <cereal/cereal.hpp>
#include <toml++/toml.h>

namespace cereal {

// Derives from std::runtime_error, so handlers of that type, such as those of the settings
// loaders, catch bad TOML as well.
class TomlParseError : public std::runtime_error {
public:
    explicit TomlParseError(const std::string& message) : std::runtime_error("TOML parse error: " + message)
    {}
};

// Walks a parsed tree in the order in which the destination asks for its fields, not in file
// order: table entries are found by name and array elements by the frame's index.
class TomlInputArchive : public InputArchive<TomlInputArchive>, public traits::TextArchive {
public:
    // Parses the whole text; invalid TOML raises TomlParseError.
    explicit TomlInputArchive(std::string_view text);
    // Reads the stream to its end and does not use it after construction.
    explicit TomlInputArchive(std::istream& in);

    // Keeps just the pointer, so the string must live until the next lookup.
    void SetNextName(const char* name) { pendingName = name; }
    void StartNode();
    void FinishNode();

    template <class T> void LoadInteger(T& value)
    {
        const toml::node* node = FindNode();
        if (node) {
            // A float or a string is not taken as an integer. The cast below has no range check:
            // 300 read into an 8-bit unsigned field becomes 300 - 256 = 44.
            if (const auto* v = node->as_integer())
                value = static_cast<T>(v->get());
            else
                NoteWrongValue(*node);
        }
        // Called whether or not a value was found, so that the next array element is read from its
        // own index.
        Advance();
    }
    void LoadValue(bool& value);
    void LoadValue(std::string& value);
    // Element count of the current node when it is an array, else 0.
    uint64_t ArraySize() const;

    const toml::table& Root() const { return root; }

    // Values that were there but of another type than asked for, as "key = value" (the key
    // with its tables, "table.key" or "table.array[2]"), in reading order.
    const std::vector<std::string>& WrongValues() const { return wrongValues; }

private:
    // One open level. The node is null for a record missing from the file, and the index counts
    // only when the node is an array.
    struct Frame {
        const toml::node* node;
        uint64_t index;
        // Path from the root, used as the prefix in the texts of wrongValues.
        std::string key;
    };

    void Init(std::string_view text);
    const toml::node* FindNode();
    void Advance();
    void NoteWrongValue(const toml::node& node);

    // Owns the nodes that the frames point into, so it must not change once a frame has been
    // pushed.
    toml::table root;
    std::vector<Frame> frames;
    const char* pendingName = nullptr;
    std::string foundKey;  // the key of the node FindNode looked up last
    std::vector<std::string> wrongValues;
};

// Collects the values in a tree. The text reaches the stream when the archive is destroyed, so a
// caller must end its scope before using the output.
class TomlOutputArchive : public OutputArchive<TomlOutputArchive>, public traits::TextArchive {
public:
    // Keeps a reference: the stream must outlive the archive, whose destructor writes to it.
    explicit TomlOutputArchive(std::ostream& out);
    // Prints the root table with toml++'s default formatter, then "\n".
    ~TomlOutputArchive() CEREAL_NOEXCEPT;

    void SetNextName(const char* name) { pendingName = name; }
    // Writing has to choose between table and array up front, while reading takes the kind from
    // the file.
    void StartNode() { Push(false); }
    void StartArray() { Push(true); }
    void FinishNode();

    void SaveValue(int64_t value);
    void SaveValue(bool value);
    void SaveValue(const std::string& value);

private:
    // One open level, whose tree node is made later, by the first value inside it or by
    // FinishNode.
    struct Frame {
        // Null until Create has run, except in the root frame.
        toml::node* node;
        bool isArray;
        bool created;
        std::string name;
        // Number of the next unnamed value in this table.
        unsigned counter;
    };

    // Uses up the pending name, or makes a numbered one if there is none.
    std::string NextName();
    void Push(bool isArray);
    void CreatePendingNodes();
    // The frame below it must have been created already.
    void Create(size_t frameIndex);
    template <class V> void Insert(V&& value);

    std::ostream& out;
    toml::table root;
    std::vector<Frame> frames;
    const char* pendingName = nullptr;
};

namespace detail {
// Chooses the arrays among the containers: std::array, std::vector and built-in arrays. Other
// record types become tables.
template <class T> struct IsTomlArray : std::false_type {};
template <class T, size_t N> struct IsTomlArray<std::array<T, N>> : std::true_type {};
template <class T, class A> struct IsTomlArray<std::vector<T, A>> : std::true_type {};
template <class T, size_t N> struct IsTomlArray<T[N]> : std::true_type {};
}  // namespace detail

// Name-value pairs only name the next value.
template <class T> inline void prologue(TomlOutputArchive&, NameValuePair<T> const&) {}
template <class T> inline void prologue(TomlInputArchive&, NameValuePair<T> const&) {}
template <class T> inline void epilogue(TomlOutputArchive&, NameValuePair<T> const&) {}
template <class T> inline void epilogue(TomlInputArchive&, NameValuePair<T> const&) {}

// A size opens no level, as it is not stored as a value of its own.
template <class T> inline void prologue(TomlOutputArchive&, SizeTag<T> const&) {}
template <class T> inline void prologue(TomlInputArchive&, SizeTag<T> const&) {}
template <class T> inline void epilogue(TomlOutputArchive&, SizeTag<T> const&) {}
template <class T> inline void epilogue(TomlInputArchive&, SizeTag<T> const&) {}

// Records and containers open a level: a table, or an array for array-like containers.
template <
    class T,
    traits::EnableIf<!std::is_arithmetic<T>::value,
                     !traits::has_minimal_base_class_serialization<
                         T, traits::has_minimal_output_serialization, TomlOutputArchive>::value,
                     !traits::has_minimal_output_serialization<T, TomlOutputArchive>::value> = traits::sfinae>
inline void prologue(TomlOutputArchive& ar, T const&)
{
    // The kind is fixed here, when the level opens, although its node does not exist yet.
    if constexpr (detail::IsTomlArray<T>::value)
        ar.StartArray();
    else
        ar.StartNode();
}
// Types with minimal serialization are left out, as they are stored as a single value and must not
// open a level.
template <class T, traits::EnableIf<!std::is_arithmetic<T>::value,
                                    !traits::has_minimal_base_class_serialization<
                                        T, traits::has_minimal_input_serialization, TomlInputArchive>::value,
                                    !traits::has_minimal_input_serialization<T, TomlInputArchive>::value> =
                       traits::sfinae>
inline void prologue(TomlInputArchive& ar, T const&)
{
    // No array test is needed, because the frame simply takes whichever node the file has.
    ar.StartNode();
}
// The conditions must stay the same as those of the matching prologue; otherwise levels would be
// closed that were not opened, or left open.
template <
    class T,
    traits::EnableIf<!std::is_arithmetic<T>::value,
                     !traits::has_minimal_base_class_serialization<
                         T, traits::has_minimal_output_serialization, TomlOutputArchive>::value,
                     !traits::has_minimal_output_serialization<T, TomlOutputArchive>::value> = traits::sfinae>
inline void epilogue(TomlOutputArchive& ar, T const&)
{
    ar.FinishNode();
}
template <class T, traits::EnableIf<!std::is_arithmetic<T>::value,
                                    !traits::has_minimal_base_class_serialization<
                                        T, traits::has_minimal_input_serialization, TomlInputArchive>::value,
                                    !traits::has_minimal_input_serialization<T, TomlInputArchive>::value> =
                       traits::sfinae>
inline void epilogue(TomlInputArchive& ar, T const&)
{
    // Also moves an enclosing array on to its next element.
    ar.FinishNode();
}

// Numbers have no level of their own; they are inserted into the current one.
template <class T, traits::EnableIf<std::is_arithmetic<T>::value> = traits::sfinae>
inline void prologue(TomlOutputArchive&, T const&)
{}
template <class T, traits::EnableIf<std::is_arithmetic<T>::value> = traits::sfinae>
inline void prologue(TomlInputArchive&, T const&)
{}
template <class T, traits::EnableIf<std::is_arithmetic<T>::value> = traits::sfinae>
inline void epilogue(TomlOutputArchive&, T const&)
{}
template <class T, traits::EnableIf<std::is_arithmetic<T>::value> = traits::sfinae>
inline void epilogue(TomlInputArchive&, T const&)
{}

// A string is a class type, so the record overload would fit it too. This more specialized one
// wins and keeps strings from opening a table.
template <class CharT, class Traits, class Alloc>
inline void prologue(TomlOutputArchive&, std::basic_string<CharT, Traits, Alloc> const&)
{}
template <class CharT, class Traits, class Alloc>
inline void prologue(TomlInputArchive&, std::basic_string<CharT, Traits, Alloc> const&)
{}
template <class CharT, class Traits, class Alloc>
inline void epilogue(TomlOutputArchive&, std::basic_string<CharT, Traits, Alloc> const&)
{}
template <class CharT, class Traits, class Alloc>
inline void epilogue(TomlInputArchive&, std::basic_string<CharT, Traits, Alloc> const&)
{}

template <class T> inline void CEREAL_SAVE_FUNCTION_NAME(TomlOutputArchive& ar, NameValuePair<T> const& t)
{
    // The name must be set before the value is passed on, because for a record its prologue
    // already uses the name up.
    ar.SetNextName(t.name);
    ar(t.value);
}
template <class T> inline void CEREAL_LOAD_FUNCTION_NAME(TomlInputArchive& ar, NameValuePair<T>& t)
{
    ar.SetNextName(t.name);
    ar(t.value);
}

// Every integer is stored as a 64-bit TOML integer; loading cuts it to the destination's width.
template <class T, traits::EnableIf<std::is_integral<T>::value> = traits::sfinae>
inline void CEREAL_SAVE_FUNCTION_NAME(TomlOutputArchive& ar, T const& t)
{
    // bool is an integral type too; without this branch it would be stored as 0 or 1 and be
    // refused when read back as a boolean.
    if constexpr (std::is_same_v<T, bool>)
        ar.SaveValue(t);
    else
        ar.SaveValue(static_cast<int64_t>(t));
}
template <class T, traits::EnableIf<std::is_integral<T>::value> = traits::sfinae>
inline void CEREAL_LOAD_FUNCTION_NAME(TomlInputArchive& ar, T& t)
{
    // Must split the types in the same way as the save function.
    if constexpr (std::is_same_v<T, bool>)
        ar.LoadValue(t);
    else
        ar.LoadInteger(t);
}

inline void CEREAL_SAVE_FUNCTION_NAME(TomlOutputArchive& ar, std::string const& s) { ar.SaveValue(s); }
inline void CEREAL_LOAD_FUNCTION_NAME(TomlInputArchive& ar, std::string& s) { ar.LoadValue(s); }

// Nothing is written, since the length of a TOML array already tells its size.
template <class T> inline void CEREAL_SAVE_FUNCTION_NAME(TomlOutputArchive&, SizeTag<T> const&) {}
template <class T> inline void CEREAL_LOAD_FUNCTION_NAME(TomlInputArchive& ar, SizeTag<T>& st)
{
    // The array's prologue has run by now, so the top frame is the array itself. T may be a
    // reference, hence the stripped type in the cast.
    st.size = static_cast<std::remove_reference_t<T>>(ar.ArraySize());
}

}  // namespace cereal

// Used outside the namespace, because the macros open cereal's namespaces themselves. The last one
// pairs the two archives, so that cereal can look up one from the other.
CEREAL_REGISTER_ARCHIVE(cereal::TomlInputArchive)
CEREAL_REGISTER_ARCHIVE(cereal::TomlOutputArchive)
CEREAL_SETUP_ARCHIVE_TRAITS(cereal::TomlInputArchive, cereal::TomlOutputArchive)
