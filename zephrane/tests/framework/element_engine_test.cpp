// Reading, writing, equality and copies of element types declared on the framework.
#include <gtest/gtest.h>

#include "test_elements.h"
#include "zephrane/fcpxml_error.h"
#include "zephrane/xml/box_making.h"  // the types declared here make their boxes

namespace zephrane::framework_testing {
namespace {

const XMLContext v1_9{FCPXMLVersion::v1_9};
const XMLContext v1_10{FCPXMLVersion::v1_10};
const XMLContext v1_11{FCPXMLVersion::v1_11};

template <class T>
T read(std::string_view xml, const XMLContext& context = v1_11) {
    return T::fromNode(*parseXMLElement(xml), context);
}

template <class T>
std::string write(const T& value, const XMLContext& context = v1_11) {
    XMLNodePtr node = value.toXMLNode(context);
    return node ? node->xmlString() : "<none>";
}

template <class T>
std::string errorOf(std::string_view xml, const XMLContext& context = v1_11) {
    try {
        read<T>(xml, context);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(ElementEngine, ReadsAndWritesEveryVersion) {
    const std::string xml =
        R"(<gap name="g" offset="1s" duration="5s"><note>a &amp; b &lt;c&gt;</note><fadeIn duration="1s"/>)"
        R"(<caption name="c"/><gap duration="2s"/></gap>)";
    for (FCPXMLVersion version : allFCPXMLVersions) {
        SCOPED_TRACE(rawValue(version));
        const XMLContext context(version);
        Gap gap = read<Gap>(xml, context);
        EXPECT_EQ(gap.name.get(), "g");
        EXPECT_EQ(gap.note->value, "a & b <c>");
        ASSERT_EQ(gap.anchored->size(), 2u);
        std::string expected =
            R"(<gap name="g" offset="1s" duration="5s"><note>a &amp; b &lt;c&gt;</note><fadeIn duration="1s"/>)";
        // The caption exists from 1.8 on; the choice leaves it out of older documents.
        if (version >= FCPXMLVersion::v1_8) expected += R"(<caption name="c"/>)";
        expected += R"(<gap duration="2s"/></gap>)";
        EXPECT_EQ(write(gap, context), expected);
        EXPECT_EQ(read<Gap>(write(gap, context), context),
                  version >= FCPXMLVersion::v1_8 ? gap : read<Gap>(expected, context));
    }
}

TEST(ElementEngine, OutputPoliciesAndDefaults) {
    FadeIn in;
    FadeOut out;
    EXPECT_EQ(in.type.get(), TestFadeType::easeIn);  // default, never stored
    in.duration = TestTime{1};
    out.duration = TestTime{1};
    EXPECT_EQ(write(in),
              R"(<fadeIn duration="1s"/>)");  // a default that was never stored is not written
    in.type = TestFadeType::easeIn;
    out.type = TestFadeType::easeOut;
    EXPECT_EQ(write(in), R"(<fadeIn type="easeIn" duration="1s"/>)");  // always
    EXPECT_EQ(write(out), R"(<fadeOut duration="1s"/>)");              // whenNotDefault
    out.type = TestFadeType::linear;
    EXPECT_EQ(write(out), R"(<fadeOut type="linear" duration="1s"/>)");

    Gap gap;
    gap.duration = TestTime{3};
    EXPECT_EQ(write(gap),
              R"(<gap duration="3s"/>)");  // enabled = true and srcCh = [] equal their defaults
    gap.enabled = false;
    gap.srcCh = std::vector<std::int64_t>{1, 2};
    EXPECT_EQ(write(gap), R"(<gap duration="3s" enabled="0" srcCh="1, 2"/>)");
}

TEST(ElementEngine, AttributeOutsideItsVersionsIsIgnoredAndDropped) {
    Param param = read<Param>(R"(<param name="p" auxValue="x"/>)", v1_10);
    EXPECT_EQ(param.auxValue.get(), std::nullopt);
    param.auxValue = std::string("x");
    EXPECT_EQ(write(param, v1_10), R"(<param name="p"/>)");
    EXPECT_EQ(write(param, v1_11), R"(<param name="p" auxValue="x"/>)");
    EXPECT_EQ(read<Param>(R"(<param name="p" auxValue="x"/>)", v1_11).auxValue.get(), "x");
}

TEST(ElementEngine, ChildOutsideItsVersionsEndsTheReading) {
    const std::string xml = R"(<gap duration="1s"><param name="p"/></gap>)";
    EXPECT_EQ(read<Gap>(xml, v1_10).params->size(), 1u);
    EXPECT_EQ(errorOf<Gap>(xml, v1_9),
              R"(invalid node '<param name="p"/>' because it wasn't expected at index 0)");
    // The group member fadeOut exists from 1.10 on.
    EXPECT_EQ(errorOf<Gap>(R"(<gap duration="1s"><fadeOut duration="1s"/></gap>)", v1_9),
              R"(invalid node '<fadeOut duration="1s"/>' because it wasn't expected at index 0)");
}

TEST(ElementEngine, ReadingErrors) {
    struct Case {
        std::string xml;
        std::string message;
    };
    const std::vector<Case> cases = {
        {R"(<gap/>)", R"(unitialized Time attribute named "duration")"},
        {R"(<gap duration="1s" enabled="yes"/>)",
         R"(invalid attribute named "enabled" with value of "yes": invalid value of "yes" because it must be "1" or "0"))"},
        {R"(<fadeIn type="EaseIn" duration="1s"/>)",
         R"(invalid attribute named "type" with value of "EaseIn": invalid value of "EaseIn" because it is not a recognised value for Zephrane.FadeType))"},
        {R"(<gap duration="1s"><fadeIn duration="1s"/><fadeIn duration="2s"/></gap>)",
         R"(invalid node '<fadeIn duration="2s"/>' because it wasn't expected at index 1)"},
        {R"(<gap duration="1s"><gap/></gap>)",
         R"(unexpected failure: unitialized Time attribute named "duration")"},
        {R"(<gap duration="1s"><fadeOut duration="1s"/><fadeIn duration="1s"/></gap>)",
         R"(invalid node '<fadeIn duration="1s"/>' because it wasn't expected at index 1)"},
        {R"(<gap duration="1s"><!--info-asc-cdl: x--></gap>)",
         R"(invalid node '<!--info-asc-cdl: x-->' because it wasn't expected at index 0)"},
        {R"(<gap duration="1s">text</gap>)",
         R"(invalid node 'text' because it wasn't expected at index 0)"},
        {R"(<keyframeAnimation/>)",
         R"(minimum children with the name "keyframe" is 1, but actually has 0)"},
        {R"(<gap duration="1s"><param name="a"/><param name="b"/><param name="c"/></gap>)",
         R"(invalid node '<param name="c"/>' because it wasn't expected at index 2)"},
        {R"(<caption flavour="modern"/>)",
         R"(invalid value of "flavour" because it is not supported in version 1.10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string root = c.xml.substr(1, c.xml.find_first_of(" />") - 1);
        std::string message;
        if (root == "gap") message = errorOf<Gap>(c.xml, v1_10);
        if (root == "fadeIn") message = errorOf<FadeIn>(c.xml, v1_10);
        if (root == "keyframeAnimation") message = errorOf<KeyframeAnimation>(c.xml, v1_10);
        if (root == "caption") message = errorOf<Caption>(c.xml, v1_10);
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(errorOf<FadeIn>("<fadeOut/>"),
              R"(invalid element with name "fadeOut" because it does not match this type: FadeIn)");
    EXPECT_EQ(FadeIn::fromNode(*parseXMLElement(R"(<fadeIn duration="2s"/>)"), v1_10)
                  .duration.get()
                  .seconds,
              2);
    try {
        FadeIn::fromNode(*XMLNode::makeText("fadeIn"), v1_10);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(),
                     "invalid element with name <nil> because it does not match this type: FadeIn");
    }
}

TEST(ElementEngine, UnexpectedNodeNamesItsPathInADocument) {
    XMLNodePtr document =
        parseXMLDocument(R"(<gap duration="1s"><gap duration="1s"><bogus/></gap></gap>)");
    try {
        Gap::fromNode(*document->rootElement(), v1_10);
        ADD_FAILURE();
    } catch (const ExpectationError& error) {
        EXPECT_STREQ(error.what(),
                     "unexpected failure: invalid node '<bogus/>' because it wasn't expected at "
                     "index 0 in /gap[1]/gap[1]");
    }
}

/// A list of notes followed by a single note: the hand-over between the two tries the
/// second note in both properties.
struct NoteList : Element<NoteList> {
    static constexpr std::string_view elementName = "notes";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.NoteList";
    Children<std::vector<Note>> notes{this, "notes"};
    Child<std::optional<Note>> last{this, "last"};
};

TEST(ElementEngine, EachChildLandsInOnePropertyOnly) {
    const std::string xml = "<notes><note>a</note><note>b</note><note>c</note></notes>";
    NoteList list = read<NoteList>(xml);
    ASSERT_EQ(list.notes->size(), 2u);
    EXPECT_EQ(list.notes->at(1).value, "b");
    EXPECT_EQ(list.last->value, "c");
    EXPECT_EQ(write(list), xml);  // written back once each, not duplicated
}

TEST(ElementEngine, ListsReadChildByChildKeepNoRoomBeyondTheirValues) {
    for (int count : {1, 3, 5, 9, 17}) {
        SCOPED_TRACE(count);
        std::string xml = "<gap duration=\"1s\">";
        for (int i = 0; i < count; ++i)
            xml += i % 2 ? "<caption name=\"c" + std::to_string(i) + "\"/>" : "<gap duration=\"2s\"/>";
        xml += "</gap>";
        const Gap gap = read<Gap>(xml);
        const auto* items = gap.anchored.box().list();
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->size(), static_cast<std::size_t>(count));
        EXPECT_EQ(items->capacity(), items->size());
        EXPECT_EQ(write(gap), xml);
    }
}

TEST(ElementEngine, CommentsAreSkippedAnywhere) {
    const std::string xml =
        R"(<gap duration="1s"><!--a--><note>n</note><!--b--><!--c--><fadeIn duration="1s"/><!--d--></gap>)";
    Gap gap = read<Gap>(xml);
    EXPECT_EQ(gap.note->value, "n");
    EXPECT_TRUE(gap.fades->fadeIn.hasValue());
    EXPECT_EQ(write(gap), R"(<gap duration="1s"><note>n</note><fadeIn duration="1s"/></gap>)");
}

TEST(ElementEngine, UndeclaredAttributesAreIgnoredAndNotKept) {
    Gap gap = read<Gap>(R"(<gap duration="1s" mystery="x"/>)");
    EXPECT_EQ(write(gap), R"(<gap duration="1s"/>)");
}

TEST(ElementEngine, MissingAttributeLosesItsInitialValue) {
    EXPECT_TRUE(Gap().enabled.storedValue().has_value());
    Gap gap = read<Gap>(R"(<gap duration="1s"/>)");
    EXPECT_FALSE(gap.enabled.storedValue().has_value());
    EXPECT_TRUE(gap.enabled.get());
}

TEST(ElementEngine, ListWriteCountsOnlyValuesOfTheVersion) {
    Gap gap;
    gap.duration = TestTime{1};
    Param p;
    p.name = std::string("p");
    gap.params = std::vector<Param>{p, p, p};
    try {
        write(gap, v1_10);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(), "expected at most 2 elements but actually had 3");
    }
    EXPECT_EQ(write(gap, v1_9), R"(<gap duration="1s"/>)");  // the list does not exist in 1.9

    KeyframeAnimation animation;  // no collection at all: nothing written, no count check
    EXPECT_EQ(write(animation), "<keyframeAnimation/>");
}

TEST(ElementEngine, VersionedElementWritesNothingOutsideItsVersions) {
    Caption caption;
    EXPECT_EQ(write(caption, XMLContext(FCPXMLVersion::v1_7)), "<none>");
    EXPECT_EQ(write(caption, XMLContext(FCPXMLVersion::v1_8)), "<caption/>");
    // A value that exists only from 1.11 on narrows its attribute: left out of 1.10.
    caption.flavour = TestModernValue{"modern"};
    EXPECT_EQ(write(caption, v1_10), "<caption/>");
    EXPECT_EQ(write(caption, v1_11), R"(<caption flavour="modern"/>)");
    EXPECT_EQ(caption.flavour.available(), from(FCPXMLVersion::v1_11));
    EXPECT_FALSE(caption.flavour.supports(FCPXMLVersion::v1_10));
}

TEST(ElementEngine, RequiredAttributeWithoutValueFailsToWrite) {
    FadeIn fade;
    try {
        write(fade);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(), R"(invalid attribute named "duration" with value of <nil>)");
    }
    try {
        (void)fade.duration.get();
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(),
                     R"(invalid value of "Time" because a required attribute was not initialized)");
    }
}

TEST(ElementEngine, CopiesShareBoxesDeepCopiesDoNot) {
    Gap original;
    original.duration = TestTime{1};
    Note note;
    note.value = "n";
    original.note = note;
    original.anchored.append(TestItem(Caption{}));

    Gap copy = original;
    copy.name = std::string("changed");
    EXPECT_EQ(original.name.get(), "changed");

    Gap deep = original.deepCopy();
    EXPECT_EQ(deep, original);
    EXPECT_EQ(std::hash<Gap>{}(deep), std::hash<Gap>{}(original));
    deep.name = std::string("deep");
    deep.anchored.mutableList()[0].get<Caption>()->name = std::string("inner");
    EXPECT_EQ(original.name.get(), "changed");
    EXPECT_EQ(original.anchored->at(0).get<Caption>()->name.get(), std::nullopt);
    EXPECT_NE(deep, original);

    Gap assigned;
    assigned = original;  // copies values into its own boxes
    assigned.name = std::string("assigned");
    EXPECT_EQ(original.name.get(), "changed");
}

TEST(ElementEngine, AttributeEqualityUsesDefaults) {
    FadeOut a;
    FadeOut b;
    a.duration = TestTime{1};
    b.duration = TestTime{1};
    b.type = TestFadeType::easeOut;  // equal to the default
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<FadeOut>{}(a), std::hash<FadeOut>{}(b));
}

TEST(ElementEngine, ChoiceReadsByMemberAndReportsUnmatchedNodes) {
    EXPECT_TRUE(TestItem::fromNode(*parseXMLElement(R"(<caption/>)"), v1_10).holds<Caption>());
    EXPECT_TRUE(TestItem::matches(*parseXMLElement("<note/>")));
    EXPECT_FALSE(TestItem::matches(*XMLNode::makeText("gap")));
    try {
        TestItem::fromNode(*parseXMLElement("<foo/>"), v1_10);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(),
                     R"(element with name "foo" must match one of ["Gap", "Caption", "Note"])");
    }
    try {
        TestItem::fromNode(*XMLNode::makeText("x"), v1_10);
        ADD_FAILURE();
    } catch (const FCPXMLError& error) {
        EXPECT_STREQ(error.what(),
                     R"(element with name <nil> must match one of ["Gap", "Caption", "Note"])");
    }
    // A member whose own reading fails reports that failure, not an unmatched element.
    EXPECT_EQ(errorOf<TestItem>("<gap/>"), R"(unitialized Time attribute named "duration")");
    EXPECT_EQ(TestItem(Caption{}).debugDescription(), "<caption/>");
    EXPECT_TRUE(TestItem::wrapping(Note{}).has_value());
    EXPECT_FALSE(TestItem::wrapping(FadeIn{}).has_value());
    EXPECT_EQ(Caption().debugDescription(), "<caption/>");
}

}  // namespace
}  // namespace zephrane::framework_testing
