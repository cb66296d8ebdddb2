// The property boxes: read rules, availability, lists and equality.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "test_elements.h"
#include "zephrane/model/annotations/note.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/xml/box_making.h"  // the types declared here make their boxes

namespace zephrane::framework_testing {
namespace {

struct Boxes : Element<Boxes> {
    static constexpr std::string_view elementName = "boxes";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Boxes";
    Attribute<std::optional<std::string>> withDefault{this, "withDefault", defaultValue("d")};
    Attribute<std::optional<std::string>> plain{this, "plain"};
    Attribute<std::int64_t> required{this, "required"};
    Attribute<std::int64_t> defaulted{this, "defaulted", defaultValue(std::int64_t{1})};
    Attribute<std::optional<TestModernValue>> versioned{this, "versioned"};
    Attribute<std::optional<TestModernValue>> late{this, "late", from(FCPXMLVersion::v1_12)};
    Children<std::optional<std::vector<Note>>> optionalList{this, "optionalList",
                                                            ChildQuantity::exactly(2)};
    Children<std::vector<Note>> plainList{this, "plainList"};
};

TEST(PropertyBoxes, AttributeReadRules) {
    Boxes boxes;
    boxes.withDefault = std::nullopt;
    EXPECT_EQ(boxes.withDefault.get(), "d");
    EXPECT_EQ(boxes.plain.get(), std::nullopt);
    EXPECT_TRUE(boxes.defaulted.initialized());
    EXPECT_EQ(boxes.defaulted.get(), 1);
    EXPECT_FALSE(boxes.required.initialized());
    try {
        boxes.required.checkInitialization();
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(),
                     R"(invalid value of "Int" because a required attribute was not initialized)");
    }
    Boxes other;
    other.defaulted = 1;  // equal to the default
    other.required = boxes.required;
    EXPECT_EQ(boxes.defaulted, other.defaulted);
    EXPECT_EQ(boxes, other);  // a required attribute without value compares as nothing
}

TEST(PropertyBoxes, AvailabilityFollowsTheValue) {
    Boxes boxes;
    EXPECT_EQ(boxes.versioned.available(), allVersions());
    boxes.versioned = TestModernValue{"modern"};
    EXPECT_EQ(boxes.versioned.available(), from(FCPXMLVersion::v1_11));
    EXPECT_FALSE(boxes.versioned.supports(FCPXMLVersion::v1_9));
    boxes.late = TestModernValue{"modern"};
    EXPECT_EQ(boxes.late.available(), from(FCPXMLVersion::v1_12));
    boxes.versioned = std::nullopt;  // holding nothing: the declared range again
    EXPECT_EQ(boxes.versioned.available(), allVersions());
}

TEST(PropertyBoxes, Lists) {
    Boxes boxes;
    EXPECT_FALSE(boxes.optionalList.storedValue()->has_value());
    EXPECT_EQ(boxes.optionalList.count(), 0u);
    boxes.optionalList.append(Note{});
    EXPECT_EQ(boxes.optionalList.count(), 1u);
    boxes.optionalList.removeAll();
    EXPECT_FALSE(boxes.optionalList.storedValue()->has_value());
    EXPECT_EQ(boxes.optionalList.count(), 0u);

    Boxes a;
    Boxes b;
    EXPECT_EQ(a.optionalList, b.optionalList);  // both hold nothing
    b.optionalList = std::vector<Note>{};
    EXPECT_NE(a.optionalList, b.optionalList);  // an empty list is not nothing
    EXPECT_EQ(a.plainList, b.plainList);

    // An optional list read from an element without such children holds nothing, and an
    // element holding an exactly-2 list of one value fails to write.
    Boxes read = Boxes::fromNode(*parseXMLElement(R"(<boxes required="1"/>)"), XMLContext());
    EXPECT_FALSE(read.optionalList.storedValue()->has_value());
    read.optionalList.append(Note{});
    EXPECT_THROW(read.toXMLNode(XMLContext()), FCPXMLError);
}

// Large attribute values (overrides) and rare ones take room only once set; the string
// attributes, kept in their boxes, are the reference for every state an attribute goes through.
struct Overrides : Element<Overrides> {
    static constexpr std::string_view elementName = "overrides";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Overrides";
    Attribute<std::optional<LUTOverride>> lut{this, "lut"};
    Attribute<std::optional<LUTOverride>> seeded{this, "seeded",
                                                 initialValue(LUTOverride::bmdFilm())};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<std::string>> seededName{this, "seededName", initialValue("n")};
    RareAttribute<std::optional<std::string>> rareName{this, "rareName"};
    RareAttribute<std::optional<std::string>> seededRareName{this, "seededRareName",
                                                             initialValue("n")};
};
static_assert(AttributeBox<std::optional<LUTOverride>>::keptApart &&
              !AttributeBox<std::optional<std::string>>::keptApart);
static_assert(AttributeBox<std::optional<std::string>, PropertyUse::rare>::keptApart &&
              sizeof(AttributeBox<std::optional<std::string>, PropertyUse::rare>) <
                  sizeof(AttributeBox<std::optional<std::string>>));

// Whether the large attribute is in the same state as the string one (stored or not,
// holding something or not).
template <class A, class B>
::testing::AssertionResult sameState(const A& large, const B& reference) {
    const auto shape = [](const auto& stored) {
        return !stored ? std::string("none stored") : *stored ? "holding" : "holding nothing";
    };
    if (shape(large.storedValue()) == shape(reference.storedValue()) &&
        large.get().has_value() == reference.get().has_value())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << shape(large.storedValue()) << " against "
                                         << shape(reference.storedValue());
}

TEST(PropertyBoxes, LargeValuesTakeRoomOnceSetAndStayShared) {
    const auto allInStep = [](const Overrides& value) {
        return sameState(value.lut, value.name) && sameState(value.seeded, value.seededName) &&
               sameState(value.rareName, value.name) &&
               sameState(value.seededRareName, value.seededName) &&
               value.rareName.get() == value.name.get() &&
               value.seededRareName.get() == value.seededName.get();
    };
    Overrides fresh;
    EXPECT_TRUE(allInStep(fresh));
    EXPECT_EQ(fresh.seeded.get(), LUTOverride::bmdFilm());

    Overrides read = Overrides::fromNode(*parseXMLElement("<overrides/>"), XMLContext());
    EXPECT_TRUE(allInStep(read));
    EXPECT_EQ(read.seeded.get(), std::nullopt);  // what the element holds, not the initial value
    EXPECT_NE(read, fresh);

    // Set through a copy sharing the boxes after it was read unset: both copies see it.
    Overrides copy = read;
    copy.lut = LUTOverride::bmdFilm4K();
    copy.name = "set";
    copy.rareName = "set";
    EXPECT_TRUE(allInStep(read));
    EXPECT_EQ(read.lut.get(), LUTOverride::bmdFilm4K());
    EXPECT_EQ(std::hash<Overrides>{}(read), std::hash<Overrides>{}(copy));

    // A deep copy keeps its value when the shared one is cleared; clearing reads as nothing.
    const Overrides deep = read.deepCopy();
    read.lut.reset();
    read.name.reset();
    read.rareName.reset();
    EXPECT_TRUE(allInStep(copy));
    EXPECT_EQ(copy.lut.get(), std::nullopt);
    EXPECT_EQ(deep.lut.get(), LUTOverride::bmdFilm4K());
    EXPECT_EQ(deep.rareName.get(), "set");

    // Set again through a member copied out on its own: the element and its copies see it.
    {
        Attribute<std::optional<LUTOverride>> lut = read.lut;
        Attribute<std::optional<std::string>> name = read.name;
        RareAttribute<std::optional<std::string>> rareName = read.rareName;
        lut = LUTOverride::bmdFilm();
        name = "again";
        rareName = "again";
        EXPECT_EQ(rareName.storedValue(), name.storedValue());
    }
    EXPECT_TRUE(allInStep(copy));
    EXPECT_EQ(copy.lut.get(), LUTOverride::bmdFilm());
    EXPECT_EQ(copy.rareName.get(), "again");
    EXPECT_EQ(deep.rareName.get(), "set");
    EXPECT_EQ(std::hash<Overrides>{}(read.deepCopy()), std::hash<Overrides>{}(copy));
    EXPECT_EQ(read.deepCopy(), copy);

    // Assigning an unset value puts the initial state back; the written text reads back equal.
    Overrides assigned = deep.deepCopy();
    assigned = fresh;
    EXPECT_TRUE(allInStep(assigned));
    EXPECT_EQ(assigned, fresh);
    EXPECT_EQ(std::hash<Overrides>{}(assigned), std::hash<Overrides>{}(fresh));
    EXPECT_EQ(deep.lut.get(), LUTOverride::bmdFilm4K());
    const XMLNodePtr written = deep.toXMLNode(XMLContext());
    EXPECT_EQ(written->attribute("rareName"), written->attribute("name"));
    EXPECT_EQ(written->attribute("seededRareName"), written->attribute("seededName"));
    EXPECT_EQ(Overrides::fromNode(*written, XMLContext()), deep);
    EXPECT_EQ(Overrides::fromNode(*fresh.toXMLNode(XMLContext()), XMLContext()), fresh);
}

// A rare child takes room only once set: one kept in its box is the reference for every step,
// which must give the same reads, equality, hashes and text.
template <PropertyUse Use>
struct Noted : Element<Noted<Use>> {
    static constexpr std::string_view elementName = "noted";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Noted";
    Child<std::optional<zephrane::Note>, Use> note{this, "note"};
    Attribute<std::optional<std::string>, Use> label{this, "label"};
};
static_assert(sizeof(ChildBox<std::optional<zephrane::Note>, PropertyUse::rare>) <
              sizeof(ChildBox<std::optional<zephrane::Note>>));

template <PropertyUse Use>
std::vector<std::string> notedStory() {
    using Value = Noted<Use>;
    std::vector<std::string> log;
    const auto note = [&](const Value& value, std::string_view step) {
        std::string line(step);
        line += value.note.hasValue() ? " note=" + value.note.get()->value : " no note";
        line += value.note.get() ? "" : " (reads nothing)";
        line += " label=" + value.label.get().value_or("-");
        line += " text=" + value.toXMLNode(XMLContext())->xmlString();
        log.push_back(std::move(line));
    };
    const auto same = [&](const Value& a, const Value& b, std::string_view step) {
        log.push_back(
            std::string(step) + (a == b ? " equal" : " differ") +
            (std::hash<Value>{}(a) == std::hash<Value>{}(b) ? " same hash" : " other hash"));
    };
    const Value fresh;
    note(fresh, "fresh");
    Value read = Value::fromNode(*parseXMLElement("<noted/>"), XMLContext());
    note(read, "read without");
    same(read, fresh, "read without / fresh");
    const Value readWith = Value::fromNode(
        *parseXMLElement(R"(<noted label="l"><note>a &amp; b</note></noted>)"), XMLContext());
    note(readWith, "read with");

    // Set through a copy sharing the boxes: both see it; a deep copy keeps it when cleared.
    Value shared = read;
    shared.note = zephrane::Note("set");
    shared.label = "set";
    note(read, "set through a copy");
    same(read, shared, "copies");
    const Value deep = read.deepCopy();
    read.note.reset();
    read.label.reset();
    note(read, "cleared");
    note(deep, "deep copy after clearing");
    same(read, fresh, "cleared / fresh");
    same(deep, shared, "deep copy / cleared copy");

    // A member copied out on its own sets the value again; then cleared once more.
    {
        Child<std::optional<zephrane::Note>, Use> member = shared.note;
        member = zephrane::Note("again");
        log.push_back(std::string("member reads ") + member.get()->value);
        member.reset();
        member.set(zephrane::Note("third"));
    }
    note(read, "set again through a member");
    same(read.deepCopy(), read, "deep copy of the set again");

    // Assignments copy values into the boxes: from an unset value, a set one and back.
    Value assigned = readWith.deepCopy();
    note(assigned, "deep copy of the read");
    assigned = fresh;
    note(assigned, "assigned fresh");
    same(assigned, fresh, "assigned fresh / fresh");
    assigned = readWith;
    note(assigned, "assigned the read");
    same(assigned, readWith, "assigned the read / the read");
    const Value back = Value::fromNode(*readWith.toXMLNode(XMLContext()), XMLContext());
    same(back, readWith, "read back");
    return log;
}

TEST(PropertyBoxes, RareChildrenAndAttributesBehaveAsThoseInTheirBoxes) {
    const std::vector<std::string> rare = notedStory<PropertyUse::rare>();
    EXPECT_EQ(rare, notedStory<PropertyUse::common>());
    EXPECT_EQ(rare.front().find("fresh no note (reads nothing) label=-"), 0U) << rare.front();
}

// Every value of a type has boxes of its own: an initial child is copied into each value,
// an embedded group belongs to its value, and only copies share.
struct WithInitialChild : Element<WithInitialChild> {
    Child<FadeIn> fade{this, "fade", initialValue(FadeIn{})};
    Children<std::vector<FadeIn>> fades{this, "fades", initialValue(std::vector<FadeIn>{FadeIn{}})};
    Embedded<FadeGroup> group{this, "group"};
};

TEST(PropertyBoxes, ValuesOfOneTypeHoldBoxesOfTheirOwn) {
    WithInitialChild a;
    WithInitialChild b;
    FadeIn aFade = a.fade.get();
    aFade.duration = TestTime{5};
    a.fades.mutableList()[0].duration = TestTime{6};
    a.group->fadeIn = FadeIn{};
    EXPECT_TRUE(a.fade->duration.storedValue() == TestTime{5});
    EXPECT_FALSE(b.fade->duration.storedValue().has_value());
    EXPECT_FALSE(b.fades->at(0).duration.storedValue().has_value());
    EXPECT_FALSE(b.group->fadeIn.hasValue());
    EXPECT_NE(a, b);

    WithInitialChild copy = a;
    copy.group->fadeIn.reset();
    EXPECT_FALSE(a.group->fadeIn.hasValue());
    WithInitialChild third;
    EXPECT_EQ(third, b);
}

// Members reach their boxes through the block every copy of the value holds: a copy keeps
// the boxes (and the values inside them, embedded groups included) once the value it was
// made from is gone, and a deep copy has boxes of its own.
TEST(PropertyBoxes, CopiesKeepTheSharedBoxesAlive) {
    std::optional<WithInitialChild> original(std::in_place);
    FadeIn originalFade = original->fade.get();  // shares the boxes
    originalFade.duration = TestTime{3};
    original->group->fadeIn = FadeIn{};
    WithInitialChild copy = *original;
    std::vector<WithInitialChild> list(3, *original);
    const WithInitialChild deep = original->deepCopy();
    original.reset();
    list.push_back(copy);  // the vector moves its values as it grows
    FadeIn copyFade = copy.fade.get();
    copyFade.duration = TestTime{4};
    for (const WithInitialChild& value : list) {
        EXPECT_TRUE(value.fade->duration.storedValue() == TestTime{4});
        EXPECT_TRUE(value.group->fadeIn.hasValue());
    }
    EXPECT_TRUE(deep.fade->duration.storedValue() == TestTime{3});
    list.front().group->fadeIn.reset();
    EXPECT_FALSE(copy.group->fadeIn.hasValue());
    EXPECT_TRUE(deep.group->fadeIn.hasValue());
}

// A member finds its box from where it lies in its value; a member copied out on its own, or
// lying too far behind the start of its value, reaches the same box another way. Every form
// of copy (in a value, out of it, again from such a copy, in lists that move their values,
// on another thread) must reach the original's box.
struct FarMembers : Element<FarMembers> {
    [[maybe_unused]] static constexpr std::string_view elementName = "farMembers";
    [[maybe_unused]] static constexpr std::string_view qualifiedTypeName = "Zephrane.FarMembers";
    Attribute<std::optional<std::string>> near{this, "near"};
    std::array<char, 40000> padding{};
    Attribute<std::optional<std::string>> far{this, "far"};
    bool isEqualTo(const FarMembers& other) const { return propertiesEqual(other); }
    std::size_t hashCode() const { return propertiesHash(); }
};

struct TwoValues {
    Boxes first;
    FarMembers second;
};

TEST(PropertyBoxes, MembersReachTheirBoxesHoweverTheyAreCopied) {
    Boxes boxes;
    boxes.plain = std::string("set");
    Attribute<std::optional<std::string>> alone = boxes.plain;
    EXPECT_EQ(&alone.box(), &boxes.plain.box());
    alone = std::string("through the copy");  // assigns into the shared box
    EXPECT_EQ(boxes.plain.get(), "through the copy");
    std::vector<Attribute<std::optional<std::string>>> copies(5, alone);
    copies.push_back(boxes.plain);
    for (const auto& copy : copies) EXPECT_EQ(&copy.box(), &boxes.plain.box());
    std::vector<Children<std::vector<Note>>> lists;
    for (int i = 0; i < 20; ++i) lists.push_back(boxes.plainList);  // moved as it grows
    lists.back().append(Note{});
    EXPECT_EQ(boxes.plainList.count(), 1u);

    auto far = std::make_unique<FarMembers>();
    far->near = std::string("n");
    far->far = std::string("f");
    std::vector<TwoValues> values;
    for (int i = 0; i < 9; ++i) values.push_back(TwoValues{boxes, *far});
    Attribute<std::optional<std::string>> farAlone = values[3].second.far;
    std::thread([&] {
        const TwoValues there = values[5];
        EXPECT_EQ(&there.first.plain.box(), &boxes.plain.box());
        EXPECT_EQ(&there.second.far.box(), &far->far.box());
    }).join();
    const auto deep = std::make_unique<FarMembers>(far->deepCopy());
    const std::size_t hash = std::hash<FarMembers>{}(*far);
    far.reset();  // the copies keep the boxes
    for (const TwoValues& value : values) {
        EXPECT_EQ(&value.first.plain.box(), &boxes.plain.box());
        EXPECT_EQ(&value.first.required.box(), &boxes.required.box());
        EXPECT_EQ(value.second.near.get(), "n");
        EXPECT_EQ(value.second.far.get(), "f");
        EXPECT_EQ(&value.second.far.box(), &values[0].second.far.box());
        EXPECT_EQ(value.first, boxes);
    }
    EXPECT_EQ(&farAlone.box(), &values[0].second.far.box());
    EXPECT_NE(&deep->far.box(), &values[0].second.far.box());
    EXPECT_EQ(*deep, values[8].second);
    EXPECT_EQ(std::hash<FarMembers>{}(*deep), hash);
}

// A value keeps no group of its own until one is changed: until then it reads, compares,
// hashes and writes as a fresh group, and the one fresh group every such value reads never
// takes a change meant for one of them.
TEST(PropertyBoxes, UnchangedGroupsReadAsFreshOnes) {
    Gap unchanged;
    unchanged.duration = TestTime{1};
    Gap emptied = unchanged.deepCopy();
    emptied.fades->fadeIn = FadeIn{};
    emptied.fades->fadeIn.reset();
    EXPECT_FALSE(unchanged.fades.hasOwnGroup());
    EXPECT_TRUE(emptied.fades.hasOwnGroup());
    EXPECT_EQ(unchanged, emptied);
    EXPECT_EQ(unchanged.propertiesHash(), emptied.propertiesHash());
    EXPECT_EQ(unchanged.toXMLNode(XMLContext())->xmlString(),
              emptied.toXMLNode(XMLContext())->xmlString());

    // A set like a fresh one leaves the value without a group; any other set is copied in.
    WithInitialChild value;
    const WithInitialChild& view = value;
    value.group = FadeGroup();
    EXPECT_FALSE(value.group.hasOwnGroup());
    FadeGroup withFade;
    withFade.fadeIn = FadeIn{};
    value.group = withFade;
    EXPECT_TRUE(view.group->fadeIn.hasValue());
    withFade.fadeIn.reset();  // copied, not shared
    EXPECT_TRUE(view.group->fadeIn.hasValue());

    // A copy made before the group shares it; assigning an unchanged value empties it.
    WithInitialChild untouched;
    WithInitialChild copy = untouched;
    copy.group->fadeOut = FadeOut{};
    EXPECT_TRUE(std::as_const(untouched).group->fadeOut.hasValue());
    const WithInitialChild deep = untouched.deepCopy();
    value = WithInitialChild();
    untouched = value;
    EXPECT_FALSE(view.group->fadeIn.hasValue());
    EXPECT_FALSE(std::as_const(copy).group->fadeOut.hasValue());
    EXPECT_TRUE(deep.group->fadeOut.hasValue());
    EXPECT_FALSE(deep.group->fadeIn.hasValue());

    const WithInitialChild later;
    EXPECT_FALSE(later.group->fadeIn.hasValue());
    EXPECT_FALSE(later.group->fadeOut.hasValue());
    EXPECT_EQ(later, value);
}

// Boxes of every kind and size side by side, a two-byte one in the first and the last place of
// the block: a box finds its declaration from where it lies, with no pointer of its own.
struct Packed : Element<Packed> {
    static constexpr std::string_view elementName = "packed";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Packed";
    Attribute<bool> first{this, "first", defaultValue(false)};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<bool> flag{this, "flag", defaultValue(true)};
    Attribute<std::optional<TestTime>> start{this, "start"};
    RareAttribute<std::optional<std::string>> rare{this, "rare"};
    Attribute<std::int64_t> count{this, "count", defaultValue(std::int64_t{0})};
    Attribute<TestFadeType> type{this, "type", defaultValue(TestFadeType::easeIn)};
    RareChild<std::optional<Note>> note{this, "note"};
    Child<std::optional<Mute>> mute{this, "mute"};
    Children<std::vector<Param>> params{this, "params"};
    Embedded<FadeGroup> group{this, "group"};
    Attribute<bool> last{this, "last", defaultValue(false)};
};

std::string writtenText(const Packed& value) { return value.toXMLNode(XMLContext())->xmlString(); }

/// How many boxes of the value do not find the declaration its schema lists at their place.
template <class T>
int declarationsMissed(const T& value) {
    const PropertySchema& schema = detail::schemaOf<T>();
    const PropertyList boxes = value.properties();
    int missed = boxes.size() == schema.declarations.size() ? 0 : 1;
    for (std::size_t i = 0; i < boxes.size() && i < schema.declarations.size(); ++i) {
        const PropertyBox& box = *boxes[i];
        if (&box.declaration() != schema.declarations[i].get() ||
            box.label() != schema.declarations[i]->label)
            ++missed;
    }
    return missed;
}

TEST(PropertyBoxes, EveryBoxFindsItsDeclarationWhereverItsBlockLies) {
    const std::string text =
        R"(<packed first="1" name="n" flag="0" start="5s" rare="r" count="7" type="linear" )"
        R"(last="1"><note>a</note><mute start="1s"/><param name="p"/>)"
        R"(<fadeIn type="easeIn" duration="2s"/><fadeOut duration="3s"/></packed>)";
    const Packed read = Packed::fromNode(*parseXMLElement(text), XMLContext());
    ASSERT_EQ(writtenText(read), text);
    EXPECT_TRUE(read.first.get() && read.last.get() && !read.flag.get());
    EXPECT_EQ(read.rare.get().value_or(""), "r");
    EXPECT_EQ(read.group->fadeOut.get()->duration.get(), TestTime{3});

    // Enough values for their blocks to fill several slabs (first and last in a slab among
    // them), read or deeply copied, each with boxes of its own.
    std::vector<Packed> values;
    for (int i = 0; i < 3000; ++i)
        values.push_back(i % 2 ? read.deepCopy()
                               : Packed::fromNode(*parseXMLElement(text), XMLContext()));
    int missed = declarationsMissed(read) + declarationsMissed(Packed());
    int differ = 0;
    for (const Packed& value : values) {
        missed += declarationsMissed(value) + declarationsMissed(*value.group);
        if (!(value == read) || std::hash<Packed>{}(value) != std::hash<Packed>{}(read) ||
            writtenText(value) != text)
            ++differ;
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(differ, 0);

    // A member copied out on its own, and a value copied out on its own, change the value they
    // came from, and only that one; its deep copy keeps what it had.
    Packed& middle = values[1500];
    const Packed kept = middle.deepCopy();
    {
        Attribute<bool> last = middle.last;
        last = false;
        RareAttribute<std::optional<std::string>> rare = middle.rare;
        rare.reset();
        Children<std::vector<Param>> params = values[1500].params;
        params.append(Param{});
        Packed copy = middle;
        copy.first = false;
        copy.group->fadeIn.reset();
        EXPECT_FALSE(last.get());
        EXPECT_EQ(params.count(), 2U);
    }
    EXPECT_FALSE(middle.first.get() || middle.last.get());
    EXPECT_FALSE(middle.rare.get().has_value());
    EXPECT_FALSE(middle.group->fadeIn.hasValue());
    EXPECT_EQ(middle.params.count(), 2U);
    EXPECT_NE(middle, read);
    EXPECT_EQ(kept, read);
    EXPECT_EQ(values[1499], read);
    EXPECT_EQ(values[1501], read);
    EXPECT_EQ(writtenText(kept), text);
    EXPECT_EQ(middle.deepCopy(), middle);
    EXPECT_EQ(std::hash<Packed>{}(middle.deepCopy()), std::hash<Packed>{}(middle));

    // Assigned back, the value is the read one again.
    middle = read;
    EXPECT_EQ(middle, read);
    EXPECT_EQ(writtenText(middle), text);
}

// Boxes of one, two and eight bytes and larger ones alternating: the small ones go into the
// room the larger ones leave before their alignment, and each keeps a value of its own.
struct Interleaved : Element<Interleaved> {
    static constexpr std::string_view elementName = "interleaved";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Interleaved";
    Attribute<bool> a{this, "a", defaultValue(false)};
    RareAttribute<std::optional<std::string>> r1{this, "r1"};
    Attribute<std::optional<std::string>> s1{this, "s1"};
    RareAttribute<std::optional<std::string>> r2{this, "r2"};
    Attribute<bool> b{this, "b", defaultValue(false)};
    Attribute<std::int64_t> n{this, "n", defaultValue(std::int64_t{0})};
    RareChild<std::optional<zephrane::Note>> note{this, "note"};
    RareAttribute<std::optional<std::string>> r3{this, "r3"};
    Attribute<std::optional<std::string>> s2{this, "s2"};
    Attribute<bool> c{this, "c", defaultValue(false)};
    RareAttribute<std::optional<std::string>> r4{this, "r4", initialValue("made")};
};
static_assert(sizeof(AttributeBox<std::optional<std::string>, PropertyUse::rare>) == 1 &&
              sizeof(ChildBox<std::optional<zephrane::Note>, PropertyUse::rare>) == 1);

// What an Interleaved value holds, kept plainly: the reference the boxes are checked against.
struct PlainInterleaved {
    bool a = false, b = false, c = false;
    std::int64_t n = 0;
    std::optional<std::string> r1, s1, r2, note, r3, s2, r4 = std::string("made");
    bool operator==(const PlainInterleaved&) const = default;
};

std::string describe(const PlainInterleaved& plain) {
    std::string text = std::to_string(plain.a) + std::to_string(plain.b) + std::to_string(plain.c) +
                       " " + std::to_string(plain.n);
    for (const auto* part :
         {&plain.r1, &plain.s1, &plain.r2, &plain.note, &plain.r3, &plain.s2, &plain.r4})
        text += " " + part->value_or("-");
    return text;
}

PlainInterleaved plainOf(const Interleaved& value) {
    PlainInterleaved plain;
    plain.a = value.a.get();
    plain.b = value.b.get();
    plain.c = value.c.get();
    plain.n = value.n.get();
    plain.r1 = value.r1.get();
    plain.s1 = value.s1.get();
    plain.r2 = value.r2.get();
    plain.note = value.note.hasValue() ? std::optional(value.note.get()->value) : std::nullopt;
    plain.r3 = value.r3.get();
    plain.s2 = value.s2.get();
    plain.r4 = value.r4.get();
    return plain;
}

// Random steps on a few values and their plain references: each property set, cleared, read
// back from text, copied deeply, assigned, changed through a copy sharing the boxes; values
// made and dropped all along, so that their blocks (and the values kept apart) are reused.
// Returns a description of the first step where a value differs from its reference.
std::string interleavedRun(unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int count) { return static_cast<int>(random() % count); };
    constexpr int count = 24;
    std::vector<std::optional<Interleaved>> values(count);
    for (auto& value : values) value.emplace();
    std::vector<PlainInterleaved> plain(count);
    for (int step = 0; step < 3000; ++step) {
        const int i = pick(count), j = pick(count);
        const std::string text = "v" + std::to_string(pick(5));
        Interleaved& value = *values[i];
        PlainInterleaved& model = plain[i];
        const int property = pick(11);
        const bool clear = pick(3) == 0;
        const int operation = pick(9);
        switch (operation) {
            case 0:
            case 1:
            case 2:
            case 3: {
                // Through the value itself, or a copy of it sharing its boxes.
                Interleaved shared = value;
                Interleaved& target = pick(2) ? value : shared;
                const bool flag = pick(2) == 1;
                const std::optional<std::string> next = clear ? std::nullopt : std::optional(text);
                const auto change = [&](auto& member, std::optional<std::string>& field) {
                    clear ? member.reset() : member.set(text);
                    field = next;
                };
                switch (property) {
                    case 0:
                        target.a = flag;
                        model.a = flag;
                        break;
                    case 1:
                        target.b = flag;
                        model.b = flag;
                        break;
                    case 2:
                        target.c = flag;
                        model.c = flag;
                        break;
                    case 3:
                        target.n = step;
                        model.n = step;
                        break;
                    case 4:
                        change(target.r1, model.r1);
                        break;
                    case 5:
                        change(target.s1, model.s1);
                        break;
                    case 6:
                        change(target.r2, model.r2);
                        break;
                    case 7:
                        clear ? target.note.reset() : target.note.set(zephrane::Note(text));
                        model.note = next;
                        break;
                    case 8:
                        change(target.r3, model.r3);
                        break;
                    case 9:
                        change(target.s2, model.s2);
                        break;
                    default:
                        change(target.r4, model.r4);
                        break;
                }
                break;
            }
            case 4:
                *values[i] = values[j]->deepCopy();  // assigned into the boxes it has
                model = plain[j];
                break;
            case 5: {
                Interleaved copy = values[j]->deepCopy();
                values[i].reset();  // the value dropped, its block free for the next one
                values[i].emplace(copy);
                model = plain[j];
                break;
            }
            case 6: {
                const XMLNodePtr written = values[j]->toXMLNode(XMLContext());
                *values[i] = Interleaved::fromNode(*written, XMLContext());
                model = plain[j];
                break;
            }
            case 7:
                values[i].reset();
                values[i].emplace();
                model = PlainInterleaved();
                break;
            default:
                *values[i] = *values[j];  // values copied into the boxes it has
                model = plain[j];
                break;
        }
        for (int k = 0; k < count; ++k) {
            if (plainOf(*values[k]) != plain[k])
                return "step " + std::to_string(step) + " (operation " + std::to_string(operation) +
                       ", property " + std::to_string(property) + "): value " + std::to_string(k) +
                       " reads " + describe(plainOf(*values[k])) + ", not " + describe(plain[k]);
        }
        const Interleaved& a = *values[i];
        const Interleaved& b = *values[j];
        const bool equal = a == b;
        if (equal != (plain[i] == plain[j]) ||
            (equal && std::hash<Interleaved>{}(a) != std::hash<Interleaved>{}(b)) ||
            !(a.deepCopy() == a))
            return "step " + std::to_string(step) + ": equality differs";
    }
    return "";
}

TEST(PropertyBoxes, SmallBoxesShareTheRoomOfLargerOnesAndKeepTheirValues) {
    const PropertySchema& schema = detail::schemaOf<Interleaved>();
    using Rare = AttributeBox<std::optional<std::string>, PropertyUse::rare>;
    using Text = AttributeBox<std::optional<std::string>>;
    using Flag = AttributeBox<bool>;
    using Number = AttributeBox<std::int64_t>;
    using RareNote = ChildBox<std::optional<zephrane::Note>, PropertyUse::rare>;
    const std::vector<std::size_t> sizes = {
        sizeof(Flag),     sizeof(Rare), sizeof(Text), sizeof(Rare), sizeof(Flag), sizeof(Number),
        sizeof(RareNote), sizeof(Rare), sizeof(Text), sizeof(Flag), sizeof(Rare)};
    ASSERT_EQ(schema.offsets.size(), sizes.size());
    // Every byte of every box is that box's alone, within the block.
    int misplaced = 0;
    std::size_t total = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        total += sizes[i];
        if (schema.offsets[i] + sizes[i] > schema.blockSize) {
            ++misplaced;
            continue;
        }
        for (std::size_t at = schema.offsets[i]; at < schema.offsets[i] + sizes[i]; ++at)
            misplaced += schema.boxAt[at] == i ? 0 : 1;
    }
    EXPECT_EQ(misplaced, 0);
    // No more room than the boxes take, to the block's alignment (in declaration order, the
    // padding before each string and number would add to it).
    EXPECT_LE(schema.blockSize, (total + 7) / 8 * 8);
    EXPECT_EQ(declarationsMissed(Interleaved()), 0);

    EXPECT_EQ(interleavedRun(1), "");
    // On several threads at once, each with values of its own.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < results.size(); ++t)
        threads.emplace_back([t, &results] { results[t] = interleavedRun(100 + t); });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& result : results) EXPECT_EQ(result, "");
}

// The model's own types and the test types: every box finds the declaration of its place.
TEST(PropertyBoxes, ModelBoxesFindTheirDeclarations) {
    EXPECT_EQ(declarationsMissed(zephrane::Asset()), 0);
    EXPECT_EQ(declarationsMissed(zephrane::MediaRep()), 0);
    EXPECT_EQ(declarationsMissed(zephrane::Metadata()), 0);
    EXPECT_EQ(declarationsMissed(Gap()), 0);
    EXPECT_EQ(declarationsMissed(Param()), 0);
    EXPECT_EQ(declarationsMissed(*WithInitialChild().group), 0);
}

// A type whose values declared different members would break the shared declarations.
struct Inconsistent : Element<Inconsistent> {
    Attribute<std::optional<std::string>> name{this, "name"};
    Inconsistent() = default;
    explicit Inconsistent(int) : name{this, "other"} {}
};

TEST(PropertyBoxes, ValuesMustDeclareTheSameMembers) {
    Inconsistent first;
    EXPECT_THROW(Inconsistent value(1), std::logic_error);
    Inconsistent second;
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace zephrane::framework_testing
