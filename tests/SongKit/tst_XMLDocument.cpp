// The XML tree under the ProPresenter 6 layer: what it keeps, how it is
// edited, and that hostile bytes fail cleanly instead of crashing or expanding.
#include <SongKit/ProPresenter/XMLDocument.h>

#include <QTest>

#include <array>

using namespace vesperon;

// Feeds short byte strings to the parser and checks the resulting tree from two sides: what
// look-ups on the elements return, and what data() writes back. Many tests compare two routes to
// one answer, such as a single pass against separate look-ups, or a document against its own
// output read again. Functions ending in _data fill a table, and the slot of the same name without
// the suffix runs once for each row. Edits go through element handles and are then seen in the
// document they came from. The last tests cover refused input, depth and size bounds, and
// entities.
class tst_XMLDocument : public QObject {
    Q_OBJECT

private:
    static XMLDocument parse(const QByteArray& bytes) { return XMLDocument::parse(bytes); }

private Q_SLOTS:
    void keepsWhiteSpaceCdataCommentsAndAttributeOrder()
    {
        // The attributes z, a, m are deliberately not in alphabetical order: a tree that sorted
        // them would give a first and z last.
        const QByteArray source = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                  "<root z=\"1\" a=\"2\" m=\"3\">\n  <a>x</a>\n  <!-- note -->"
                                  "<b><![CDATA[<not> & markup]]></b>\n</root>";
        const XMLDocument document = parse(source);
        const XMLElement root = document.root();
        QCOMPARE(root.name(), QStringLiteral("root"));
        const QList<std::pair<QString, QString>> attributes = root.attributes();
        QCOMPARE(attributes.size(), 3);
        QCOMPARE(attributes[0].first, QStringLiteral("z"));
        QCOMPARE(attributes[2].first, QStringLiteral("m"));
        // Text, a, text, comment, b, text: every node counts in child indexes.
        QCOMPARE(root.childCount(), 6);
        // The element list leaves out the four text and comment nodes counted above, so just a and
        // b remain.
        QCOMPARE(root.childElements().size(), 2);
        QCOMPARE(root.firstChild("b").stringValue(), QStringLiteral("<not> & markup"));
        // The element's string value is every text inside it, white space included, comments not.
        QCOMPARE(root.stringValue(), QStringLiteral("\n  x\n  <not> & markup\n"));
        // Writing the tree read from the output must give that output again, so repeated saves do
        // not drift.
        const XMLDocument again = parse(document.data());
        QCOMPARE(again.data(), document.data());
        // CDATA has to come back as CDATA. Escaped text would have the same string value and pass
        // the checks above, yet change the bytes.
        QVERIFY(document.data().contains("<![CDATA[<not> & markup]]>"));
        QVERIFY(document.data().contains("<!-- note -->"));
        QVERIFY(document.data().contains("\n  <a>x</a>"));
    }

    void lookupsCountElementsAndMatchExactly()
    {
        // The first array has two elements with a space between them and the second has one. A
        // result of 2 therefore shows that the space is not counted and that the arrays are not
        // joined, which would give 3 or more.
        const XMLDocument document = parse("<r><array rvXMLIvarName=\"groups\"><g/> <g/></array>"
                                           "<array rvXMLIvarName=\"groups\"><h/></array>"
                                           "<x rvXMLIvarName=\"Groups\"/><d><array rvXMLIvarName=\"slides\"/></d></r>");
        const XMLElement root = document.root();
        QCOMPARE(root.arrayChildren("groups").size(), 2); // the first of two arrays wins
        // The keys Groups and groups sit on different elements, so both look-ups must succeed with
        // case taken into account.
        QVERIFY(root.childForKey("Groups"));
        QVERIFY(!root.childForKey("groups").isNull());
        QVERIFY(root.arrayChildren("slides").isEmpty()); // only direct children count
        QVERIFY(root.arrayChildren("missing").isEmpty());
    }

    // Several attributes read in one pass give exactly what one look-up each
    // gives: the first of duplicates, entities and white space already
    // converted, missing and empty told apart, names compared whole.
    void attributesInOnePassMatchSingleLookups_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::newRow("plain") << QByteArray("<r UUID=\"u1\" opacity=\"0.5\" label=\"\"/>");
        QTest::newRow("duplicates, first wins") << QByteArray("<r opacity=\"1\" opacity=\"2\" UUID=\"a\" UUID=\"b\"/>");
        // One longer and one shorter name stand before opacity. A comparison by prefix would stop
        // at 9 or 8 instead of reaching 7.
        QTest::newRow("shared first letters") << QByteArray("<r opacityX=\"9\" opacit=\"8\" opacity=\"7\" o=\"6\"/>");
        // Holds a named and a numeric reference, a raw tab, a referenced line feed and a Windows
        // line end. The test asks that both ways of reading agree, and does not fix the converted
        // text itself.
        QTest::newRow("entities and white space")
            << QByteArray("<r label=\"Tom &amp; Jerry &#xAC00;\" notes=\"a\tb&#10;c\r\nd\"/>");
        // The same three UTF-8 bytes serve as an attribute name and as a value, so names are
        // matched as bytes beyond ASCII too.
        QTest::newRow("beyond ASCII names") << QByteArray("<r \xea\xb0\x80=\"k\" UUID=\"\xea\xb0\x80\"/>");
        QTest::newRow("none") << QByteArray("<r/>");
    }
    void attributesInOnePassMatchSingleLookups()
    {
        QFETCH(QByteArray, element);
        // The document is a temporary that ends with this statement. The test relies on the
        // element keeping the tree alive, because the raw pointers below point to text held for
        // it.
        const XMLElement root = parse(element).root();
        const std::array<const char*, 6> names{"opacity", "UUID", "label", "notes", "\xea\xb0\x80", "missing"};
        // Answers come back in the order of the names: values[i] belongs to names[i], with null
        // for an attribute that is absent.
        const std::array<const char*, 6> values = root.rawAttributes(names);
        for (size_t i = 0; i < names.size(); ++i) {
            const char* single = root.rawAttribute(names[i]);
            // Null is compared before the text because a QByteArray made from null equals one made
            // from an empty string. Without this line a missing attribute could pass for an empty
            // one.
            QCOMPARE(values[i] == nullptr, single == nullptr);
            if (single)
                QCOMPARE(QByteArray(values[i]), QByteArray(single));
        }
    }

    // Several child look-ups in one pass find what the single look-ups find.
    void childrenInOnePassMatchSingleLookups_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::newRow("text box") << QByteArray(
            "<r>\n <RVRect3D rvXMLIvarName=\"position\">{1 2 3 4 5}</RVRect3D>\n <shadow "
            "rvXMLIvarName=\"shadow\">x</shadow>"
            "<dictionary rvXMLIvarName=\"stroke\"/><NSString rvXMLIvarName=\"RTFData\">e30=</NSString>"
            "<array rvXMLIvarName=\"displayElements\"/></r>");
        // Each query has a wrong candidate here. The key position is on a and b, the first shadow
        // has no key while the second has x, and an array with another key precedes the two that
        // match.
        QTest::newRow("firsts of duplicates") << QByteArray(
            "<r><a rvXMLIvarName=\"position\"/><b rvXMLIvarName=\"position\"/><shadow/><shadow rvXMLIvarName=\"x\"/>"
            "<array rvXMLIvarName=\"other\"/><array rvXMLIvarName=\"displayElements\"/>"
            "<array rvXMLIvarName=\"displayElements\"/></r>");
        // The key displayElements is on an element that is not an array, and the word shadow
        // occurs only inside a comment, which must not count as an element of that name.
        QTest::newRow("keys only on the wrong names") << QByteArray(
            "<r><x rvXMLIvarName=\"displayElements\"/><y rvXMLDictionaryKey=\"position\"/><!-- shadow --></r>");
        QTest::newRow("empty key") << QByteArray("<r><a rvXMLIvarName=\"\"/><b/></r>");
        // The match is a grandchild of the root, so a search that went below direct children would
        // find it wrongly.
        QTest::newRow("nested only") << QByteArray("<r><d><shadow rvXMLIvarName=\"position\"/></d></r>");
    }
    void childrenInOnePassMatchSingleLookups()
    {
        QFETCH(QByteArray, element);
        const XMLElement root = parse(element).root();
        // A query holds a name and a key, and a null pointer leaves that half open. The five cover
        // key alone, name alone and both together; two of them share the name shadow, so one child
        // may answer more than one query.
        const std::array<XMLElement::ChildQuery, 5> queries{{{nullptr, "position"},
                                                             {"shadow", nullptr},
                                                             {"array", "displayElements"},
                                                             {"b", nullptr},
                                                             {"shadow", "x"}}};
        const std::array<XMLElement, 5> found = root.findChildren(queries);
        // Results stand in query order. Where a row has no match, both sides are null elements,
        // and those must compare equal.
        QCOMPARE(found[0], root.childForKey("position"));
        QCOMPARE(found[1], root.firstChild("shadow"));
        QCOMPARE(found[2], root.arrayElement("displayElements"));
        QCOMPARE(found[3], root.firstChild("b"));
        // Name and key together: the first child with both.
        XMLElement both;
        // The fifth query is checked against a plain walk over the children in document order. If
        // nothing matches, the expected element stays null.
        for (const XMLElement& child : root.childElements()) {
            // The raw value is wrapped in a QByteArray so that characters are compared. A const
            // char* against a literal would compare addresses.
            if (child.hasName("shadow") && child.rawAttribute("rvXMLIvarName") &&
                QByteArray(child.rawAttribute("rvXMLIvarName")) == "x") {
                both = child;
                break;
            }
        }
        QCOMPARE(found[4], both);
    }

    void setAttributeKeepsPositionAndAppendsNewOnes()
    {
        const XMLDocument document = parse("<r a=\"1\" b=\"2\" c=\"3\"/>");
        // The element is a handle into the tree: changes made through it show up in data()
        // although the document itself is const.
        XMLElement root = document.root();
        root.setAttribute("b", QStringLiteral("two"));
        root.setAttribute("d", QStringLiteral("4"));
        // An empty optional removes the attribute, whereas an empty string would be a value. With
        // a gone, b keeps its place before c, and d comes last.
        root.setAttribute("a", std::nullopt);
        QCOMPARE(document.data(), QByteArray("<r b=\"two\" c=\"3\" d=\"4\"/>"));
    }

    void removedAndCopiedElementsStayUsableAndKeepIdentity()
    {
        const XMLDocument document = parse("<r>\n <a n=\"1\"><i/></a>\n <b/>\n</r>");
        XMLElement root = document.root();
        XMLElement a = root.firstChild("a");
        QVERIFY(root.removeChild(a));
        // Removal unlinks the node without ending it. The handle stays valid, so the attribute can
        // be changed while the element is outside the tree.
        QVERIFY(a.isDetached());
        QCOMPARE(root.childElements().size(), 1);
        a.setAttribute("n", QStringLiteral("2"));
        // Child indexes count text nodes too, so the position is asked for with childIndex()
        // rather than taken from the element list. The element lands directly before b.
        const XMLElement inserted = root.insertChild(a, root.childIndex(root.firstChild("b")));
        // Within one document insertion moves the node itself, so the old handle and the returned
        // one are equal and the old one is attached again.
        QVERIFY(inserted == a);
        QVERIFY(!a.isDetached());
        QCOMPARE(root.childElements().first(), a);

        // A deep copy brings the child i along but is a separate node. Setting n to 3 on the copy
        // must leave the 2 on the original.
        XMLElement copy = a.deepCopy();
        QVERIFY(copy.isDetached());
        QVERIFY(!(copy == a));
        copy.setAttribute("n", QStringLiteral("3"));
        QCOMPARE(a.attribute("n"), std::optional<QString>(QStringLiteral("2")));
        QVERIFY(copy.firstChild("i"));
        // Detached elements are never written out.
        QVERIFY(!document.data().contains("n=\"3\""));
        // An element cannot go inside itself.
        QVERIFY(a.firstChild("i").insertChild(a).isNull());
    }

    void elementsOfAnotherDocumentAreCopiedIn()
    {
        const XMLDocument first = parse("<r/>");
        const XMLDocument second = parse("<s><t k=\"v\"/></s>");
        XMLElement root = first.root();
        // The source element already has a parent in another document. It is copied, not moved:
        // the t appears in the first document and is still found in the second.
        const XMLElement inserted = root.appendChild(second.root().firstChild("t"));
        QVERIFY(inserted);
        QCOMPARE(first.data(), QByteArray("<r><t k=\"v\"/></r>"));
        QVERIFY(second.root().firstChild("t"));
    }

    void writtenDocumentsReadBackTheSameTexts_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("declaration");
        const QString body = QStringLiteral("<song title=\"Café\">Grüße</song>");
        // All characters of the body fit in ISO-8859-1, so toLatin1() loses nothing. Since the
        // output is UTF-8, the declaration expected with it names that encoding.
        QTest::newRow("ISO-8859-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + body.toLatin1()
                                    << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        QByteArray utf16("\xFF\xFE");
        const QString withDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + body;
        // Writes the low byte first, to match the byte-order mark FF FE. The é, U+00E9, becomes E9
        // 00.
        for (QChar c : withDeclaration)
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        QTest::newRow("UTF-16 with byte-order mark")
            << utf16 << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        // UTF-8 documents are written back byte for byte, declaration as it was.
        QTest::newRow("utf-8") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + body.toUtf8()
                               << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    }
    void writtenDocumentsReadBackTheSameTexts()
    {
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, declaration);
        const XMLDocument original = parse(source);
        // Checked before anything is written, so a wrong decoding of the source is told apart from
        // a wrong encoding of the output.
        QCOMPARE(original.root().attributes().first().second, QStringLiteral("Café"));
        const QByteArray written = original.data();
        QCOMPARE(written, declaration + QStringLiteral("<song title=\"Café\">Grüße</song>").toUtf8());
        // The second read goes by the written declaration. Had the old encoding name stayed on
        // UTF-8 bytes, the accented letters would come back wrong.
        const XMLDocument again = parse(written);
        QCOMPARE(again.root().attributes().first().second, QStringLiteral("Café"));
        QCOMPARE(again.root().stringValue(), QStringLiteral("Grüße"));
    }

    // What follows the document element is written without its white space,
    // so the first save is the last change: saved again it stays byte for byte.
    void whiteSpaceAfterTheDocumentSettlesOnTheFirstSave_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
        QTest::newRow("one line feed") << QByteArray("\n") << QByteArray();
        QTest::newRow("two line feeds") << QByteArray("\n\n") << QByteArray();
        QTest::newRow("Windows line ends") << QByteArray("\r\n\r\n") << QByteArray();
        QTest::newRow("spaces and tabs") << QByteArray("  \t \n") << QByteArray();
        // Comments and instructions after the root are kept, and just the white space around them
        // goes.
        QTest::newRow("a comment between") << QByteArray("\n<!-- end -->\n\n") << QByteArray("<!-- end -->");
        QTest::newRow("a comment last") << QByteArray("\n\n<!-- end -->") << QByteArray("<!-- end -->");
        QTest::newRow("an instruction") << QByteArray(" <?done yes?>  ") << QByteArray("<?done yes?>");
    }
    void whiteSpaceAfterTheDocumentSettlesOnTheFirstSave()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, written);
        // The head has white space of its own, after the declaration and inside the root. It must
        // survive, since the rule concerns the tail alone.
        const QByteArray head = "<?xml version=\"1.0\"?>\n<r a=\"1\">\n  <b>x</b>\n</r>";
        const QByteArray first = parse(head + tail).data();
        QCOMPARE(first, head + written);
        QCOMPARE(parse(first).data(), first);
    }

    // The tree is built on the bytes themselves: a caller that keeps its bytes
    // finds them unchanged, and a document made from bytes handed over is the
    // same as one made from a copy, line ends, references and CDATA included.
    void parsingInPlaceLeavesTheCallersBytesAlone_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::newRow("line ends") << QByteArray("<r a=\"x\r\ny\">one\r\ntwo\rthree</r>");
        QTest::newRow("references") << QByteArray("<r a=\"&lt;&#xAC00;&amp;\">&quot;&#65;&apos;</r>");
        QTest::newRow("cdata and comment") << QByteArray("<r><![CDATA[a\r\nb]]><!-- c\r\n --></r>");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF<r>곡</r>");
    }
    void parsingInPlaceLeavesTheCallersBytesAlone()
    {
        QFETCH(QByteArray, source);
        const QByteArray kept = source;
        const XMLDocument fromShared = XMLDocument::parse(source);
        QCOMPARE(source, kept);
        // detach() gives this array an allocation that nobody shares. The move then passes the
        // parser the sole owner of the bytes, unlike the call above, where the source is still
        // held here.
        QByteArray handedOver = kept;
        handedOver.detach();
        const XMLDocument fromMoved = XMLDocument::parse(std::move(handedOver));
        QCOMPARE(fromMoved.data(), fromShared.data());
        QCOMPARE(fromMoved.root().stringValue(), fromShared.root().stringValue());
        QCOMPARE(fromMoved.root().attributes(), fromShared.root().attributes());
    }

    // A finished document leaves its bytes' allocation to the next read on
    // the same thread, and only once.
    void aFinishedDocumentsBufferIsReused()
    {
        (void)XMLDocument::spareBuffer();
        QByteArray bytes = "<r>" + QByteArray(50'000, 'x') + "</r>";
        // Read before the move, because afterwards the array no longer holds this allocation.
        const qsizetype capacity = bytes.capacity();
        {
            // The inner block ends the document, and that is when its buffer becomes the spare
            // one.
            const XMLDocument document = XMLDocument::parse(std::move(bytes));
            QCOMPARE(document.root().stringValue().size(), 50'000);
        }
        // The spare comes back with size 0 but its full capacity, ready to be filled. Taking it
        // empties the slot, so the next call returns an array without any allocation.
        const QByteArray spare = XMLDocument::spareBuffer();
        QVERIFY(spare.isEmpty());
        QCOMPARE(spare.capacity(), capacity);
        QCOMPARE(XMLDocument::spareBuffer().capacity(), 0);
    }

    void badInputFailsCleanly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("just some text");
        QTest::newRow("json") << QByteArray("{\"groups\": []}");
        QTest::newRow("truncated") << QByteArray("<r><a attr=\"1\"><b>text</b");
        QTest::newRow("unclosed") << QByteArray("<r><a></r>");
        QTest::newRow("two roots") << QByteArray("<r/><s/>");
        QTest::newRow("text after root") << QByteArray("<r/>trailing");
        QTest::newRow("comment only") << QByteArray("<!-- nothing -->");
        // The length is given because the first byte is zero: as a C string this would be empty
        // and repeat the first row.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5);
        QByteArray deep;
        for (int i = 0; i < 100000; ++i)
            deep += "<a>";
        QTest::newRow("deep unclosed") << deep;
        QByteArray deepClosed = deep;
        for (int i = 0; i < 100000; ++i)
            deepClosed += "</a>";
        // This input is well formed, 700,000 bytes of matching tags, so the depth bound is what
        // has to refuse it.
        QTest::newRow("deep closed") << deepClosed;
    }
    void badInputFailsCleanly()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(XMLDocument::ParseError, XMLDocument::parse(bytes));
    }

    void nestingUpToTheBoundLoads()
    {
        QByteArray bytes;
        for (int i = 0; i < XMLDocument::maximumDepth; ++i)
            bytes += "<a>";
        for (int i = 0; i < XMLDocument::maximumDepth; ++i)
            bytes += "</a>";
        QVERIFY(XMLDocument::parse(bytes).root());
    }

    // Every kind of node counts as a level, text in the innermost element too.
    void nestingIsBoundedAtEveryKindOfNode_data()
    {
        QTest::addColumn<int>("elements");
        QTest::addColumn<QByteArray>("innermost");
        QTest::addColumn<bool>("loads");
        // Levels are elements plus one for a node in the innermost element. Text in bound - 1
        // elements makes exactly bound levels and loads; the same text in bound elements is one
        // level too many.
        const int bound = XMLDocument::maximumDepth;
        QTest::newRow("elements at the bound") << bound << QByteArray() << true;
        QTest::newRow("elements past the bound") << bound + 1 << QByteArray() << false;
        QTest::newRow("text at the bound") << bound - 1 << QByteArray("x") << true;
        QTest::newRow("text past the bound") << bound << QByteArray("x") << false;
        QTest::newRow("comment past the bound") << bound << QByteArray("<!-- c -->") << false;
    }
    void nestingIsBoundedAtEveryKindOfNode()
    {
        QFETCH(int, elements);
        QFETCH(QByteArray, innermost);
        QFETCH(bool, loads);
        // The outermost tag is three bytes long, so the insertion at offset 3 below makes the
        // extra nodes the first children of the outer element, ahead of the deep branch.
        QByteArray bytes = QByteArray("<a>").repeated(elements) + innermost + QByteArray("</a>").repeated(elements);
        // Siblings before the deep branch must not hide it.
        bytes.insert(3, "<s><t/></s>text");
        if (loads)
            QVERIFY(XMLDocument::parse(bytes).root());
        else
            QVERIFY_THROWS_EXCEPTION(XMLDocument::ParseError, XMLDocument::parse(bytes));
    }

    void oversizedInputIsRefusedUnread()
    {
        // One byte over the limit. The content is also an unclosed element, so a ParseError alone
        // would not show that the size was the cause; the word in the message does.
        QByteArray bytes(XMLDocument::maximumBytes + 1, ' ');
        bytes.replace(0, 3, "<r>");
        try {
            XMLDocument::parse(bytes);
            QFAIL("no error");
        } catch (const XMLDocument::ParseError& e) {
            QVERIFY(e.description().contains(QStringLiteral("larger")));
        }
    }

    // Entity declarations are never read: references stay as the literal text.
    void entitiesNeverExpand()
    {
        // If expanded, lol3 would be ten times lol2, each ten times lol: 300 characters from one
        // reference. The ext entity names a local file, whose content must not appear either.
        const QByteArray laughs = "<?xml version=\"1.0\"?>"
                                  "<!DOCTYPE r [<!ENTITY lol \"lol\">"
                                  "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                                  "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
                                  "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>"
                                  "<r a=\"&lol3;\">&lol3;&ext;&amp;&#x41;</r>";
        const XMLDocument document = XMLDocument::parse(laughs);
        // The built-in reference &amp; and the character reference &#x41; are still converted, to
        // & and A, while the declared names stay as written.
        QCOMPARE(document.root().stringValue(), QStringLiteral("&lol3;&ext;&A"));
        QCOMPARE(document.root().attribute("a"), std::optional<QString>(QStringLiteral("&lol3;")));
    }

    void setStringValueReplacesChildren()
    {
        const XMLDocument document = parse("<r><a/>text<!--c--></r>");
        XMLElement root = document.root();
        // The three old children give way to a single text node. The & and < in it must be escaped
        // on writing, or the second read would fail or return other text.
        root.setStringValue(QStringLiteral("새 가사 & <more>"));
        QCOMPARE(root.childCount(), 1);
        QCOMPARE(XMLDocument::parse(document.data()).root().stringValue(), QStringLiteral("새 가사 & <more>"));
    }

    void childNodeStringsCoverEveryKind()
    {
        const XMLDocument document = parse("<r>\n  <s>A</s>\n  <s> B </s><![CDATA[C]]></r>");
        // An element contributes its string value and text its own characters, blanks kept.
        // Nothing stands between the last s and the CDATA, so there are five entries and no empty
        // one.
        QCOMPARE(document.root().childNodeStrings(),
                 (QList<QString>{QStringLiteral("\n  "), QStringLiteral("A"), QStringLiteral("\n  "),
                                 QStringLiteral(" B "), QStringLiteral("C")}));
    }
};

// Runs the slots without creating an application object, as none of them needs an event loop.
QTEST_APPLESS_MAIN(tst_XMLDocument)
#include "tst_XMLDocument.moc"
