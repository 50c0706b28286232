/*
 * Runs a frame writer and a frame reader against each other over real POSIX shared memory inside
 * one process. The usual path is to create the writer, open the reader by the writer's name, write
 * solid pictures whose colour follows from the frame number, and read them back, so that number,
 * size and pixels can be judged together. Other tests change the object through a second mapping,
 * cut it short, or put look-alike objects beside it, and expect the reader to refuse them. The
 * last ones follow whole frames from a host's relay through the object to the relay on the
 * reader's side. Names in shared memory outlive a process, so the helpers unlink what they made.
 */
#include <OutputHost/SharedFrameLayout.h>
#include <OutputHost/SharedFrameReader.h>
#include <OutputHost/SharedFrameWriter.h>
#include <OutputKit/Media/FrameRelay.h>

#include <Support/FileSizeLimit.h>

#include <QDir>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vesperon;

namespace {

// A colour that differs from its neighbours' for every frame number, so a
// frame read from the wrong slot or pieced together from two shows.
QRgb colourOf(quint64 number)
{
    // Frame 3 gives 111, 303 % 256 = 47 and 3. The blue part alone steps by one with each frame,
    // so two frames share a colour only when their numbers are a multiple of 256 apart.
    return qRgb(int(number * 37 % 256), int(number * 101 % 256), int(number % 256));
}

QImage solid(QSize size, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Every pixel the same colour: what a whole frame of a solid picture looks like.
bool isUniform(const QImage& image, QRgb colour)
{
    // Reads four bytes for each pixel, so the image must be in a 32-bit format. An image without
    // lines passes, which is why callers check the size or the presence of a frame separately.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The top byte is forced to opaque on both sides, because in RGB32 it carries no
            // colour and may differ between pictures that look the same.
            if ((line[x] | 0xff000000) != (colour | 0xff000000))
                return false;
        }
    }
    return true;
}

bool objectExists(const QString& name)
{
    // Opens without O_CREAT, so asking never brings the object into being. Any failure to open
    // counts as absent.
    const int descriptor = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

// An object the test makes itself, under a name of the frame objects' form.
struct ForeignObject {
    QString name;
    explicit ForeignObject(const QString& objectName, qint64 bytes = 4096, mode_t mode = 0600) : name(objectName)
    {
        // O_EXCL makes this fail rather than take over an object that already has the name. The
        // umask may strip bits from the mode given here, turning 0644 into 0600 under a umask of
        // 077, so the mode is set again on the open descriptor.
        const int descriptor = ::shm_open(name.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_EXCL, mode);
        if (descriptor < 0)
            return;
        ::fchmod(descriptor, mode);
        if (::ftruncate(descriptor, bytes) != 0)
            name.clear();
        ::close(descriptor);
    }
    ~ForeignObject()
    {
        if (!name.isEmpty())
            ::shm_unlink(name.toLocal8Bit().constData());
    }
};

// The writer's object mapped for writing, to scribble over it as a hostile or broken host would.
struct Scribbler {
    // The values before mapping, which the destructor tests so that it releases only what was
    // really obtained.
    int descriptor = -1;
    uchar* base = nullptr;
    qint64 bytes = 0;

    explicit Scribbler(const QString& name)
    {
        descriptor = ::shm_open(name.toLocal8Bit().constData(), O_RDWR, 0);
        struct stat status {};
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
            return;
        // The size comes from the object itself, so the mapping covers all of it and tests can
        // point offsets just past its end.
        bytes = status.st_size;
        // MAP_SHARED puts each change into the object itself, where the writer and any reader see
        // it; a private mapping would change only a copy. On failure base stays null, and a test
        // must check that before it calls layout() or slotOf().
        void* mapped = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
        if (mapped != MAP_FAILED)
            base = static_cast<uchar*>(mapped);
    }
    ~Scribbler()
    {
        if (base)
            ::munmap(base, size_t(bytes));
        if (descriptor >= 0)
            ::close(descriptor);
    }
    SharedFrameLayout::Layout& layout() { return *reinterpret_cast<SharedFrameLayout::Layout*>(base); }
    SharedFrameLayout::SlotHeader& slotOf(quint64 frameNumber)
    {
        // The slot is found from the layout as it stands in shared memory: frame number modulo
        // slot count, times the stride, past the slots offset. With three slots frame 1 lies in
        // slot 1 and frame 5 in slot 2. The layout must still be intact here, as a slot count of
        // zero would divide by zero.
        const SharedFrameLayout::Layout& fixed = layout();
        return *reinterpret_cast<SharedFrameLayout::SlotHeader*>(base + fixed.slotsOffset +
                                                                 frameNumber % fixed.slotCount * fixed.slotStride);
    }
};

// A pid that no process has any more.
qint64 deadPid()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted(5000))
        return -1;
    // Taken while the process object still knows it, since QProcess gives 0 once the process has
    // ended.
    const qint64 pid = process.processId();
    // Waiting also collects the ended child. Until then it would linger as a zombie and its pid
    // would still count as in use.
    if (!process.waitForFinished(5000))
        return -1;
    return pid > 0 ? pid : -1;
}

// What a receiver of the reader's relay got.
struct Received : QObject {
    std::vector<FrameRelay::Frame> frames;
    int blanks = 0;
    FrameRelay::Delivery delivery()
    {
        // A null pointer is the relay's word for no picture and is counted apart from the frames.
        // The function holds a pointer to this object, so the object must outlive its deliveries.
        return [this](const FrameRelay::Frame* frame) {
            if (frame)
                frames.push_back(*frame);
            else
                ++blanks;
        };
    }
};

// One value for each way to spoil the layout at the head of the object; the slot count is spoilt
// in two ways, to nothing and to too many.
enum class LayoutField { magic, version, headerBytes, slotCountZero, slotCountHuge, slotsOffset, slotStride, capacity };
// One value for each way to spoil the header of a single slot while the layout around it stays
// good.
enum class SlotField { widthZero, widthHuge, heightHuge, shortLines, overCapacity, indexedFormat, unknownFormat };

} // namespace

// The test tables carry these enums as column values, which go through Qt's meta types. The macro
// specialises a Qt template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(LayoutField)
Q_DECLARE_METATYPE(SlotField)

class TestSharedFrames : public QObject {
    Q_OBJECT

private slots:
    void framesArriveInOrder();
    void newestFrameWins();
    // Qt Test calls the slot ending in _data first to fill the table, then the slot without the
    // ending once for each row.
    void framesAreScaledIntoTheBox_data();
    void framesAreScaledIntoTheBox();
    void readerNeverSeesATornFrame();
    void corruptedLayoutIsRefused_data();
    void corruptedLayoutIsRefused();
    void corruptedFrameIsRefusedAndReadingGoesOn_data();
    void corruptedFrameIsRefusedAndReadingGoesOn();
    void shrunkObjectIsLetGo();
    void foreignObjectsAreRefused();
    void nameIsGoneAfterTheWriterStops();
    void objectsOfDeadHostsAreRemoved();
    void relayFollowsTheWritersSource();
    void writerHandsOnTheHostRelaysFrames_data();
    void writerHandsOnTheHostRelaysFrames();
    void theRingsMemoryIsTakenWhenItIsMade();
    void aRingWithoutMemoryIsNoneAndLeavesNothing();
};

void TestSharedFrames::theRingsMemoryIsTakenWhenItIsMade()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto openFile = [&dir](const char* name) {
        return ::open(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    };
    // The size of a whole ring, so the test asks for as much as a real object takes.
    const quint64 bytes = SharedFrameLayout::objectBytes;

    // Every page is there: writing to any of them cannot fault.
    const int taken = openFile("taken");
    QVERIFY(taken >= 0);
    QCOMPARE(SharedFrameLayout::reserve(taken, bytes), 0);
    struct stat info {};
    QCOMPARE(::fstat(taken, &info), 0);
    QCOMPARE(quint64(info.st_size), bytes);
    // st_blocks counts units of 512 bytes really given to the file. A sparse file would show the
    // full st_size with hardly any blocks, so the size check alone would not prove that the pages
    // are there.
    QVERIFY2(quint64(info.st_blocks) * 512 >= bytes, qPrintable(QString::number(info.st_blocks)));
    ::close(taken);

    // Where the pages cannot be had, the reason comes back and nothing else happens.
    const int refused = openFile("refused");
    QVERIFY(refused >= 0);
    {
        // The limit holds only inside this block; a file cannot grow beyond 64 KiB meanwhile, and
        // the attempt gives EFBIG.
        test::FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        QCOMPARE(SharedFrameLayout::reserve(refused, bytes), EFBIG);
    }
    QCOMPARE(::fstat(refused, &info), 0);
    // Less than the full size is all that is asked: the file need not be empty after a refused
    // attempt.
    QVERIFY(quint64(info.st_size) < bytes);
    ::close(refused);
}

void TestSharedFrames::aRingWithoutMemoryIsNoneAndLeavesNothing()
{
    const QString prefix =
        QStringLiteral("vesperon-frames-%1-%2-").arg(::getuid()).arg(QCoreApplication::applicationPid());
    // Lists shared memory as the directory /dev/shm. The entries there lack the leading slash that
    // the object names have, and so does the prefix.
    const auto objectsOfThisProcess = [&prefix] {
        return QDir(QStringLiteral("/dev/shm")).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System);
    };
    // The later check compares with this list instead of an empty one, so an object this process
    // already had would not fail the test.
    const QStringList before = objectsOfThisProcess();
    std::unique_ptr<SharedFrameWriter> writer;
    {
        test::FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        writer = SharedFrameWriter::create();
    }
    // Failure shows as a null pointer, and the list compared next proves that no half-made object
    // stayed behind under its name.
    QVERIFY(!writer);
    QCOMPARE(objectsOfThisProcess(), before);
    // Room again: a ring is made as before.
    writer = SharedFrameWriter::create();
    QVERIFY(writer);
}

void TestSharedFrames::framesArriveInOrder()
{
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));
    // Nothing has been written yet, so there is no frame to give, although the object is open.
    QVERIFY(!reader.readNewest());
    // Seven frames go round the three slots more than twice, so slots are used again within this
    // loop. Numbering starts at 1.
    for (quint64 number = 1; number <= 7; ++number) {
        writer->write(solid(QSize(320, 180), colourOf(number)));
        const std::optional<SharedFrameReader::Frame> frame = reader.readNewest();
        QVERIFY(frame);
        QCOMPARE(frame->number, number);
        QCOMPARE(frame->picture.size(), QSize(320, 180));
        QVERIFY(isUniform(frame->picture, colourOf(number)));
        // Nothing new: nothing read.
        QVERIFY(!reader.readNewest());
    }
    // The reads that found nothing new do not count, so both sides agree on seven.
    QCOMPARE(reader.framesRead(), quint64(7));
    QCOMPARE(writer->framesWritten(), quint64(7));
}

void TestSharedFrames::newestFrameWins()
{
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));
    // More frames than slots: the reader fell behind by a whole ring.
    for (quint64 number = 1; number <= 5; ++number)
        writer->write(solid(QSize(64, 36), colourOf(number)));
    // Frames 4 and 5 have taken the slots of 1 and 2. The reader goes straight to 5 and does not
    // catch up through 3 and 4, so the next read finds nothing.
    std::optional<SharedFrameReader::Frame> frame = reader.readNewest();
    QVERIFY(frame);
    QCOMPARE(frame->number, quint64(5));
    QVERIFY(isUniform(frame->picture, colourOf(5)));
    QVERIFY(!reader.readNewest());

    writer->write(solid(QSize(64, 36), colourOf(6)));
    frame = reader.readNewest();
    QVERIFY(frame);
    QCOMPARE(frame->number, quint64(6));
}

void TestSharedFrames::framesAreScaledIntoTheBox_data()
{
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("full HD") << QSize(1920, 1080) << QImage::Format_RGB32 << QSize(640, 360);
    QTest::newRow("premultiplied keeps its format")
        << QSize(1280, 720) << QImage::Format_ARGB32_Premultiplied << QSize(640, 360);
    // The box is 640 by 360 and the proportions are kept: 360 / 1920 = 0.1875, and 1080 times that
    // is 202.5, which becomes 202.
    QTest::newRow("portrait") << QSize(1080, 1920) << QImage::Format_RGB32 << QSize(202, 360);
    QTest::newRow("small stays as it is") << QSize(320, 240) << QImage::Format_RGB32 << QSize(320, 240);
    // Here the width sets the scale: 640 / 4000 = 0.16, which leaves 16 of the 100 lines.
    QTest::newRow("wide strip") << QSize(4000, 100) << QImage::Format_RGB32 << QSize(640, 16);
    // 360 / 5000 = 0.072 would round the single column down to no width at all, so a side is kept
    // at one pixel at least.
    QTest::newRow("sliver keeps a pixel") << QSize(1, 5000) << QImage::Format_RGB32 << QSize(1, 360);
    QTest::newRow("other format is converted") << QSize(1920, 1080) << QImage::Format_RGB888 << QSize(640, 360);
}

void TestSharedFrames::framesAreScaledIntoTheBox()
{
    QFETCH(QSize, frameSize);
    QFETCH(QImage::Format, format);
    QFETCH(QSize, expected);

    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));
    // Left half red, right half blue: the picture is scaled, not cropped or mirrored.
    QImage picture = solid(frameSize, qRgb(255, 0, 0), format);
    for (int y = 0; y < frameSize.height(); ++y)
        for (int x = frameSize.width() / 2; x < frameSize.width(); ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    writer->write(picture);
    const std::optional<SharedFrameReader::Frame> frame = reader.readNewest();
    QVERIFY(frame);
    QCOMPARE(frame->picture.size(), expected);
    QVERIFY(SharedFrameLayout::isAcceptedFormat(quint32(frame->picture.format())));
    // The sliver is one pixel wide and its half is 0, so it was painted blue throughout and has no
    // red side to look for.
    if (expected.width() >= 4) {
        // Taken at the outermost columns of the middle row, far from the seam where scaling mixes
        // red and blue.
        QCOMPARE(frame->picture.pixel(0, expected.height() / 2) | 0xff000000, qRgb(255, 0, 0));
        QCOMPARE(frame->picture.pixel(expected.width() - 1, expected.height() / 2) | 0xff000000, qRgb(0, 0, 255));
    }
}

void TestSharedFrames::readerNeverSeesATornFrame()
{
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));

    // The writer runs flat out in its own thread with full-size frames, so
    // it laps the three slots many times while the reader copies one. Only
    // when sixteen frames in a row went by without a finished copy does it
    // pause, a millisecond longer with every further frame: a reader that
    // is slow or not scheduled for a while (a loaded machine, a sanitizer
    // build) still finishes copies to judge, however slow it is.
    std::atomic<bool> stop{false};
    // Copies finished so far, written by the reading loop and watched by the writing thread to
    // tell whether the reader gets anywhere.
    std::atomic<int> finished{0};
    // Painted beforehand, so the thread spends its time writing and not filling pictures. Up to 64
    // the blue parts are all different, so no two of them share a colour.
    std::vector<QImage> pictures;
    for (quint64 number = 1; number <= 64; ++number)
        pictures.push_back(solid(QSize(640, 360), colourOf(number)));
    std::thread hammer([&] {
        int seen = 0;
        int withoutCopy = 0;
        for (quint64 number = 1; !stop.load(); ++number) {
            // Frame n carries picture (n - 1) % 64, so frame 65 shows the first picture again.
            // This relies on the writer numbering its frames from 1 just as the loop does, with no
            // other write before the thread starts.
            writer->write(pictures[(number - 1) % pictures.size()]);
            if (finished.load() != seen) {
                seen = finished.load();
                withoutCopy = 0;
            } else if (++withoutCopy >= 16) {
                // The 16th frame without a copy waits 1 ms, the 17th 2 ms, and from the 65th on
                // each waits 50 ms. The first finished copy sets the count back to zero.
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(withoutCopy - 15, 50)));
            }
        }
    });

    // From here to the join the results are only counted. A failing check macro would return from
    // the function with the thread still running, and destroying a joinable std::thread ends the
    // program.
    int reads = 0;
    int torn = 0;
    int wrongColour = 0;
    quint64 last = 0;
    bool ordered = true;
    QElapsedTimer clock;
    clock.start();
    // Normally 1500 copies or 20 seconds end the loop; while fewer than 10 copies are done, the
    // time allowed is 60 seconds.
    while (reads < 1500 && clock.elapsed() < 20000 + (reads < 10 ? 40000 : 0)) {
        const std::optional<SharedFrameReader::Frame> frame = reader.readNewest();
        if (!frame)
            continue;
        ++reads;
        finished.store(reads);
        ordered = ordered && frame->number > last;
        last = frame->number;
        // The same sum as in the writing thread: frame 65 gives (65 - 1) % 64 + 1 = 1, the colour
        // of the first picture.
        const QRgb expected = colourOf((frame->number - 1) % pictures.size() + 1);
        // A torn frame differs within itself, so it is compared with its own first pixel. Only a
        // whole frame is then held against the colour its number calls for, which tells a mixed
        // copy from a whole one under the wrong number.
        if (!isUniform(frame->picture, frame->picture.pixel(0, 0)))
            ++torn;
        else if ((frame->picture.pixel(0, 0) | 0xff000000) != (expected | 0xff000000))
            ++wrongColour;
    }
    // Must come before the join, since the thread's loop has no other end.
    stop = true;
    hammer.join();
    // An ordinary build finishes some hundreds of copies in the time; a
    // sanitizer build on a loaded machine, a few, and more time for them.
    QVERIFY2(reads >= 10, qPrintable(QString::number(reads)));
    QCOMPARE(torn, 0);
    QCOMPARE(wrongColour, 0);
    QVERIFY(ordered);
    // The writer really overtook the reader between reads.
    QVERIFY(writer->framesWritten() > quint64(reads));
}

void TestSharedFrames::corruptedLayoutIsRefused_data()
{
    QTest::addColumn<LayoutField>("field");
    QTest::newRow("magic") << LayoutField::magic;
    QTest::newRow("version") << LayoutField::version;
    QTest::newRow("header size") << LayoutField::headerBytes;
    QTest::newRow("no slots") << LayoutField::slotCountZero;
    QTest::newRow("slots past the end") << LayoutField::slotCountHuge;
    QTest::newRow("slots offset past the end") << LayoutField::slotsOffset;
    QTest::newRow("slot smaller than its pixels") << LayoutField::slotStride;
    QTest::newRow("capacity past the end") << LayoutField::capacity;
}

void TestSharedFrames::corruptedLayoutIsRefused()
{
    QFETCH(LayoutField, field);
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    writer->write(solid(QSize(64, 36), colourOf(1)));
    {
        // Closed again before the reader opens the object; the change stays because the mapping is
        // shared.
        Scribbler scribbler(writer->name());
        QVERIFY(scribbler.base);
        SharedFrameLayout::Layout& layout = scribbler.layout();
        switch (field) {
        case LayoutField::magic:
            layout.magic = 0x12345678;
            break;
        case LayoutField::version:
            layout.version = SharedFrameLayout::version + 1;
            break;
        case LayoutField::headerBytes:
            layout.headerBytes = 8;
            break;
        case LayoutField::slotCountZero:
            layout.slotCount = 0;
            break;
        case LayoutField::slotCountHuge:
            // Twelve slots of the real stride need more bytes than the object has.
            layout.slotCount = 12;
            break;
        case LayoutField::slotsOffset:
            layout.slotsOffset = quint64(scribbler.bytes) + 64;
            break;
        case LayoutField::slotStride:
            layout.slotStride = 64;
            break;
        case LayoutField::capacity:
            // Two to the power of 62, a value that wraps to zero in 64 bits when multiplied by
            // four.
            layout.pixelCapacity = quint64(1) << 62;
            break;
        }
    }
    SharedFrameReader reader;
    QVERIFY(!reader.open(writer->name()));
    QVERIFY(!reader.isOpen());
    QVERIFY(!reader.readNewest());
    // The relay can be asked even after a failed open; it just has no source.
    QVERIFY(!reader.relay()->hasSource());
}

void TestSharedFrames::corruptedFrameIsRefusedAndReadingGoesOn_data()
{
    QTest::addColumn<SlotField>("field");
    QTest::newRow("no width") << SlotField::widthZero;
    QTest::newRow("width past the bound") << SlotField::widthHuge;
    QTest::newRow("height past the capacity") << SlotField::heightHuge;
    QTest::newRow("lines shorter than a row") << SlotField::shortLines;
    QTest::newRow("lines past the capacity") << SlotField::overCapacity;
    QTest::newRow("indexed format") << SlotField::indexedFormat;
    QTest::newRow("unknown format") << SlotField::unknownFormat;
}

void TestSharedFrames::corruptedFrameIsRefusedAndReadingGoesOn()
{
    QFETCH(SlotField, field);
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));
    // Written before the scribbling, because the write fills in the header of slot 1 that is
    // spoilt next. The reader is already open, so only its check of the single frame can catch
    // this.
    writer->write(solid(QSize(640, 360), colourOf(1)));
    {
        Scribbler scribbler(writer->name());
        QVERIFY(scribbler.base);
        SharedFrameLayout::SlotHeader& slot = scribbler.slotOf(1);
        switch (field) {
        case SlotField::widthZero:
            slot.width = 0;
            break;
        case SlotField::widthHuge:
            slot.width = 100000;
            // 100000 pixels of 4 bytes. The line length grows along with the width, so the row is
            // not merely one whose lines are too short.
            slot.bytesPerLine = 400000;
            break;
        case SlotField::heightHuge:
            // 361 lines of 2560 bytes make 924160, one line more than the 921600 of a full 640 by
            // 360 picture.
            slot.height = 361;
            break;
        case SlotField::shortLines:
            // 2556 bytes, one pixel short of the 2560 that a row of 640 needs.
            slot.bytesPerLine = 640 * 4 - 4;
            break;
        case SlotField::overCapacity:
            slot.bytesPerLine = 640 * 4 * 2;
            break;
        case SlotField::indexedFormat:
            // A real QImage format, but with one byte a pixel and a colour table, unlike the
            // number 9999 in the next case.
            slot.format = quint32(QImage::Format_Indexed8);
            break;
        case SlotField::unknownFormat:
            slot.format = 9999;
            break;
        }
    }
    QVERIFY(!reader.readNewest());
    QCOMPARE(reader.framesRefused(), quint64(1));
    // A bad frame costs only itself: it is counted as refused and the object stays open, unlike a
    // bad layout or a cut-off object.
    QVERIFY(reader.isOpen());
    // The next good frame is read as if nothing had happened.
    writer->write(solid(QSize(640, 360), colourOf(2)));
    const std::optional<SharedFrameReader::Frame> frame = reader.readNewest();
    QVERIFY(frame);
    QCOMPARE(frame->number, quint64(2));
    QVERIFY(isUniform(frame->picture, colourOf(2)));
}

void TestSharedFrames::shrunkObjectIsLetGo()
{
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));
    writer->setSourceActive(true);
    reader.poll();
    QVERIFY(reader.relay()->hasSource());
    writer->write(solid(QSize(640, 360), colourOf(1)));
    {
        const int descriptor = ::shm_open(writer->name().toLocal8Bit().constData(), O_RDWR, 0);
        QVERIFY(descriptor >= 0);
        // The object is cut to nothing while the reader has it mapped. The mapping keeps its
        // length, but there are no pages behind it any more.
        QCOMPARE(::ftruncate(descriptor, 0), 0);
        ::close(descriptor);
    }
    // Reading the cut-off pages would end the program with SIGBUS.
    QVERIFY(!reader.readNewest());
    QVERIFY(!reader.isOpen());
    QVERIFY(!reader.relay()->hasSource());
    // Polling after the reader has let go has to be harmless, as it no longer has anything mapped.
    reader.poll();
}

void TestSharedFrames::foreignObjectsAreRefused()
{
    const uint uid = ::geteuid();
    const qint64 pid = QCoreApplication::applicationPid();
    SharedFrameReader reader;
    // Four names without an object to open: one not of the full form, one well formed, one for
    // another user, and one with a path added.
    QVERIFY(!reader.open(QStringLiteral("/vesperon-frames-missing")));
    QVERIFY(!reader.open(SharedFrameLayout::makeName(uid, pid)));
    QVERIFY(!reader.open(SharedFrameLayout::makeName(uid + 1, pid)));
    QVERIFY(!reader.open(SharedFrameLayout::makeName(uid, pid) + QStringLiteral("/../x")));

    // Big enough and with a fitting name, but other users may read it; the frame objects have mode
    // 0600.
    const ForeignObject readable(SharedFrameLayout::makeName(uid, pid), 1 << 20, 0644);
    QVERIFY(!readable.name.isEmpty());
    QVERIFY(!reader.open(readable.name));
    // The mode is right here, but 16 bytes are too few for a ring.
    const ForeignObject tiny(SharedFrameLayout::makeName(uid, pid), 16);
    QVERIFY(!tiny.name.isEmpty());
    QVERIFY(!reader.open(tiny.name));
    // Name, mode and a size of 1 MiB raise no objection. A freshly grown object reads as zeros, so
    // its layout holds no slots.
    const ForeignObject zeros(SharedFrameLayout::makeName(uid, pid), 1 << 20);
    QVERIFY(!zeros.name.isEmpty());
    QVERIFY(!reader.open(zeros.name));
    QVERIFY(!reader.isOpen());

    // A good object after all of them opens.
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    QVERIFY(reader.open(writer->name()));
    QVERIFY(reader.isOpen());
}

void TestSharedFrames::nameIsGoneAfterTheWriterStops()
{
    auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    const QString name = writer->name();
    QVERIFY(SharedFrameLayout::isValidName(name, ::geteuid()));
    QCOMPARE(SharedFrameLayout::pidOfName(name, ::geteuid()), QCoreApplication::applicationPid());
    struct stat status {};
    // The object's name begins with a slash, so it can be put straight behind the directory.
    QCOMPARE(::stat(qPrintable(QStringLiteral("/dev/shm") + name), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0600));

    SharedFrameReader reader;
    QVERIFY(reader.open(name));
    writer->write(solid(QSize(64, 36), colourOf(1)));
    // Destroying the writer removes the name only. The memory itself lasts as long as somebody has
    // it mapped, here the reader.
    writer.reset();
    QVERIFY(!objectExists(name));
    // A reader that had it mapped still reads what was written.
    const std::optional<SharedFrameReader::Frame> frame = reader.readNewest();
    QVERIFY(frame);
    QVERIFY(isUniform(frame->picture, colourOf(1)));
    QVERIFY(!reader.open(name));
}

void TestSharedFrames::objectsOfDeadHostsAreRemoved()
{
    const uint uid = ::geteuid();
    const qint64 dead = deadPid();
    QVERIFY(dead > 0);
    const ForeignObject left(SharedFrameLayout::makeName(uid, dead));
    const ForeignObject living(SharedFrameLayout::makeName(uid, QCoreApplication::applicationPid()));
    // Not of our form: another program's object that merely starts alike.
    const ForeignObject other(QStringLiteral("/vesperon-frames-%1-%2-notours").arg(uid).arg(dead));
    QVERIFY(objectExists(left.name));
    QVERIFY(objectExists(living.name));
    QVERIFY(objectExists(other.name));

    // At least one, because objects left by other dead hosts of the same user may be removed in
    // the same call.
    QVERIFY(SharedFrameLayout::removeStale(uid) >= 1);
    // Only the first has both the right form and a dead pid. The second belongs to this running
    // process, and the third has the dead pid but an ending of another form.
    QVERIFY(!objectExists(left.name));
    QVERIFY(objectExists(living.name));
    QVERIFY(objectExists(other.name));

    // A new host cleans up by itself.
    const ForeignObject leftAgain(SharedFrameLayout::makeName(uid, dead));
    QVERIFY(objectExists(leftAgain.name));
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    QVERIFY(!objectExists(leftAgain.name));
}

void TestSharedFrames::relayFollowsTheWritersSource()
{
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));
    const std::shared_ptr<FrameRelay> relay = reader.relay();
    Received received;
    relay->subscribe(&received, received.delivery());
    QObject listener;
    int told = 0;
    relay->addListener(&listener, [&told] { ++told; });

    // A frame without a source is not handed on.
    writer->write(solid(QSize(320, 180), colourOf(1)));
    // Polled by hand, so the step is taken at a known point and not whenever the timer fires.
    reader.poll();
    QVERIFY(!relay->hasSource());
    // Lets a delivery that might be queued arrive, so the empty list means that none was sent and
    // not that it was still on its way.
    QCoreApplication::processEvents();
    QVERIFY(received.frames.empty());

    writer->setSourceActive(true);
    reader.poll();
    QVERIFY(relay->hasSource());
    QCOMPARE(told, 1);
    // The newest frame so far is handed on once the source is there.
    QTRY_COMPARE(received.frames.size(), size_t(1));
    writer->write(solid(QSize(320, 180), colourOf(2)));
    // The poll timer picks it up by itself.
    QTRY_COMPARE(received.frames.size(), size_t(2));
    // A reference into the vector, good only until the next frame is added, as that may move the
    // elements. No events are handled while it is in use.
    const FrameRelay::Frame& frame = received.frames.back();
    QVERIFY(isUniform(frame.picture, colourOf(2)));
    QVERIFY(frame.frame.isValid());
    QCOMPARE(frame.frame.size(), QSize(320, 180));
    QCOMPARE(frame.frame.toImage().pixel(10, 10) | 0xff000000, colourOf(2) | 0xff000000);

    // A new clip: a new generation tells the listeners again.
    writer->setSourceActive(true);
    reader.poll();
    QCOMPARE(told, 2);

    writer->setSourceActive(false);
    reader.poll();
    QVERIFY(!relay->hasSource());
    QCOMPARE(told, 3);
    QVERIFY(received.blanks >= 1);

    // The host goes: the relay stays, without a source.
    writer->setSourceActive(true);
    reader.poll();
    QVERIFY(relay->hasSource());
    reader.close();
    QVERIFY(!relay->hasSource());
    // It is the same relay object as before, so those who subscribed need not do so again.
    QCOMPARE(reader.relay(), relay);
}

void TestSharedFrames::writerHandsOnTheHostRelaysFrames_data()
{
    QTest::addColumn<bool>("asPicture");
    QTest::newRow("picture the host's view converted") << true;
    QTest::newRow("decoded frame") << false;
}

void TestSharedFrames::writerHandsOnTheHostRelaysFrames()
{
    QFETCH(bool, asPicture);
    const auto writer = SharedFrameWriter::create();
    QVERIFY(writer);
    const auto hostRelay = std::make_shared<FrameRelay>();
    writer->follow(hostRelay);
    // The host's relay has no source yet, so following it does not make the writer's source
    // active; attachOffered does, at once.
    QVERIFY(!writer->isSourceActive());
    hostRelay->attachOffered();
    QVERIFY(writer->isSourceActive());

    SharedFrameReader reader;
    QVERIFY(reader.open(writer->name()));
    Received received;
    reader.relay()->subscribe(&received, received.delivery());
    // The source was active before the reader opened the object, and it shows here without a call
    // to poll.
    QVERIFY(reader.relay()->hasSource());

    const QImage full = solid(QSize(1920, 1080), colourOf(3));
    FrameRelay::Frame frame;
    if (asPicture) {
        frame.picture = full;
    } else {
        // In this format the bytes lie as blue, green, red and a filler, the same order as an
        // RGB32 pixel in a little-endian machine's memory, so lines can be copied without
        // conversion.
        frame.frame = QVideoFrame(QVideoFrameFormat(full.size(), QVideoFrameFormat::Format_BGRX8888));
        QVERIFY(frame.frame.map(QVideoFrame::WriteOnly));
        // Line by line, because the video frame may pad its lines beyond the 1920 * 4 = 7680 bytes
        // of the picture.
        for (int y = 0; y < full.height(); ++y)
            std::memcpy(frame.frame.bits(0) + y * frame.frame.bytesPerLine(0), full.constScanLine(y), 1920 * 4);
        // The written pixels have to be unmapped before the frame is handed on, so that its
        // receiver can map it for reading.
        frame.frame.unmap();
    }
    hostRelay->offer(frame);
    // The frame is not written by the time offer returns, so the test waits for the count before
    // it looks at the reader's side.
    QTRY_COMPARE(writer->framesWritten(), quint64(1));
    QTRY_COMPARE(received.frames.size(), size_t(1));
    QCOMPARE(received.frames.back().picture.size(), QSize(640, 360));
    QVERIFY(isUniform(received.frames.back().picture, colourOf(3)));

    hostRelay->detach();
    QVERIFY(!writer->isSourceActive());
    // The writer knows at once, but the reader learns of it only at its next poll.
    QTRY_VERIFY(!reader.relay()->hasSource());

    // Let go of: frames of that relay no longer reach the object.
    hostRelay->attachOffered();
    QVERIFY(writer->isSourceActive());
    writer->follow(nullptr);
    QVERIFY(!writer->isSourceActive());
    // This relay still has a source, so only the writer's letting go can keep the frame out.
    hostRelay->offer(frame);
    QTest::qWait(50);
    // The events of the wait above come first and the worker after them, so any write they had
    // started would be counted by now. Checked at once, the count could be 1 merely because the
    // write was late.
    writer->waitForWorker();
    QCOMPARE(writer->framesWritten(), quint64(1));
}

// Sets up the application object before the tests run; the poll timer and the queued deliveries
// need its event handling.
QTEST_MAIN(TestSharedFrames)
#include "tst_SharedFrames.moc"
