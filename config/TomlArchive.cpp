/*
 * Reads and builds the TOML trees behind the two cereal archives. Both keep a stack of frames with
 * the root table at the bottom; the top frame is the record or array being worked on. A name given
 * by SetNextName is used up by the next lookup or insertion, while elements of arrays go by
 * position. The input archive parses everything in its constructor and then answers lookups; the
 * output archive collects a tree and prints it in its destructor.
 */
#include "config/TomlArchive.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace cereal {

namespace {

// The parser's description, with the line it names.
std::string ParseErrorText(const toml::parse_error& e)
{
    std::string text(e.description());
    // Lines count from 1, so 0 means that the parser gave no position.
    if (e.source().begin.line > 0)
        text += " (line " + std::to_string(e.source().begin.line) + ")";
    return text;
}

}  // namespace

TomlInputArchive::TomlInputArchive(std::string_view text) : InputArchive<TomlInputArchive>(this)
{
    Init(text);
}

TomlInputArchive::TomlInputArchive(std::istream& in) : InputArchive<TomlInputArchive>(this)
{
    // The parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Init(text);
}

void TomlInputArchive::Init(std::string_view text)
{
#if TOML_EXCEPTIONS
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        throw TomlParseError(ParseErrorText(e));
    }
#else
    // Without exceptions the parser returns its error in the result; both builds raise the same
    // TomlParseError.
    toml::parse_result result = toml::parse(text);
    if (!result)
        throw TomlParseError(ParseErrorText(result.error()));
    root = std::move(result).table();
#endif
    // The root has an empty key, so top-level names are noted without a prefix.
    frames.push_back({&root, 0, std::string()});
}

const toml::node* TomlInputArchive::FindNode()
{
    const char* name = pendingName;
    // Cleared even if the lookup fails, or the name would stick to a later value.
    pendingName = nullptr;
    const Frame& frame = frames.back();
    const toml::node* top = frame.node;
    // A null node stands for a missing record. Lookups inside it find nothing, so its scalar
    // fields keep their values.
    if (!top)
        return nullptr;
    if (const toml::table* table = top->as_table()) {
        if (!name)
            return nullptr;
        // Name "b" inside table "a" gives "a.b".
        foundKey = frame.key.empty() ? std::string(name) : frame.key + "." + name;
        return table->get(name);
    }
    if (const toml::array* array = top->as_array()) {
        foundKey = frame.key + "[" + std::to_string(frame.index) + "]";
        // Past the end counts as missing: with 3 elements in the file and 5 in a fixed array,
        // elements 3 and 4 stay unchanged.
        return frame.index < array->size() ? array->get(static_cast<size_t>(frame.index)) : nullptr;
    }
    return nullptr;
}

void TomlInputArchive::NoteWrongValue(const toml::node& node)
{
    std::ostringstream value;
    node.visit([&](const auto& v) { value << v; });
    wrongValues.push_back(foundKey + " = " + value.str());
}

void TomlInputArchive::Advance()
{
    Frame& top = frames.back();
    // Runs after missing and wrong values too, so that the position keeps in step with the
    // destination's elements.
    if (top.node && top.node->is_array())
        ++top.index;
}

void TomlInputArchive::LoadValue(bool& value)
{
    const toml::node* node = FindNode();
    if (node) {
        // Types are not converted: the integer 1 is noted as a wrong value for a bool.
        if (const auto* v = node->as_boolean())
            value = v->get();
        else
            NoteWrongValue(*node);
    }
    Advance();
}

void TomlInputArchive::LoadValue(std::string& value)
{
    const toml::node* node = FindNode();
    if (node) {
        if (const auto* v = node->as_string())
            value = v->get();
        else
            NoteWrongValue(*node);
    }
    Advance();
}

uint64_t TomlInputArchive::ArraySize() const
{
    // Looks at the top frame, so StartNode must have entered the array before its size is asked
    // for.
    const toml::node* top = frames.back().node;
    if (top)
        if (const toml::array* array = top->as_array())
            return array->size();
    return 0;
}

void TomlInputArchive::StartNode()
{
    const toml::node* node = FindNode();
    // A scalar where a record is expected is noted once here; lookups inside its frame then find
    // nothing.
    if (node && !node->is_table() && !node->is_array())
        NoteWrongValue(*node);
    // Pushed even when nothing was found, to match the FinishNode that follows.
    frames.push_back({node, 0, node ? foundKey : std::string()});
}

void TomlInputArchive::FinishNode()
{
    // The root frame is never popped, so unbalanced calls cannot empty the stack.
    if (frames.size() > 1)
        frames.pop_back();
    // The child is popped by now, so this moves the parent array on to its next element.
    if (!pendingName)
        Advance();
    pendingName = nullptr;
}

TomlOutputArchive::TomlOutputArchive(std::ostream& out) : OutputArchive<TomlOutputArchive>(this), out(out)
{
    // The root exists from the start and counts as created.
    frames.push_back({&root, false, true, std::string(), 0});
}

TomlOutputArchive::~TomlOutputArchive() CEREAL_NOEXCEPT { out << root << "\n"; }

std::string TomlOutputArchive::NextName()
{
    if (pendingName) {
        std::string name = pendingName;
        pendingName = nullptr;
        return name;
    }
    Frame& top = frames.back();
    // Unnamed values are numbered within their own table: "value0", "value1" and so on.
    return "value" + std::to_string(top.counter++);
}

void TomlOutputArchive::Push(bool isArray)
{
    // The name is taken now, because the names of the fields inside will overwrite pendingName
    // before the node is created.
    std::string name = NextName();
    frames.push_back({nullptr, isArray, false, std::move(name), 0});
}

void TomlOutputArchive::Create(size_t i)
{
    Frame& frame = frames[i];
    toml::node* parent = frames[i - 1].node;
    if (toml::table* table = parent->as_table()) {
        toml::node* stored;
        if (frame.isArray)
            stored = &table->insert_or_assign(frame.name, toml::array()).first->second;
        else
            stored = &table->insert_or_assign(frame.name, toml::table()).first->second;
        frame.node = stored;
    } else if (toml::array* array = parent->as_array()) {
        // Array elements have no key, so the frame's name is not used here.
        if (frame.isArray)
            array->push_back(toml::array());
        else
            array->push_back(toml::table());
        frame.node = &array->back();
    }
    frame.created = true;
}

void TomlOutputArchive::CreatePendingNodes()
{
    // Goes from the outside in, because Create(i) needs the node of frame i - 1. The root at index
    // 0 is already there.
    for (size_t i = 1; i < frames.size(); ++i)
        if (!frames[i].created)
            Create(i);
}

template <class V> void TomlOutputArchive::Insert(V&& value)
{
    CreatePendingNodes();
    toml::node* top = frames.back().node;
    if (toml::table* table = top->as_table())
        table->insert_or_assign(NextName(), std::forward<V>(value));
    else if (toml::array* array = top->as_array()) {
        // An element takes no name; a leftover one would otherwise go to a later value.
        pendingName = nullptr;
        array->push_back(std::forward<V>(value));
    }
}

void TomlOutputArchive::SaveValue(int64_t value) { Insert(toml::value<int64_t>(value)); }
void TomlOutputArchive::SaveValue(bool value) { Insert(toml::value<bool>(value)); }
void TomlOutputArchive::SaveValue(const std::string& value) { Insert(toml::value<std::string>(value)); }

void TomlOutputArchive::FinishNode()
{
    if (frames.size() <= 1)
        return;
    // A record that received no value is still written, as an empty table or array.
    if (!frames.back().created)
        CreatePendingNodes();
    frames.pop_back();
}

}  // namespace cereal
