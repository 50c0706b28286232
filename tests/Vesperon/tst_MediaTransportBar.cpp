// The media transport tells the operator why the outputs did not play the
// medium on air, and stops saying so once a medium of another file goes on air.
#include <LiveKit/LiveFixtures.h>
#include <Vesperon/Control/MediaTransportBar.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class tst_MediaTransportBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void aRefusedMediumIsExplained()
    {
        LiveRig rig(5);
        MediaTransportBar bar(*rig.live);
        auto* refusal = bar.findChild<QLabel*>(QStringLiteral("transportRefusal"));
        QVERIFY(refusal);
        QVERIFY(refusal->isHidden());

        rig.live->setBackground(mediaItem(QStringLiteral("배경.mp4")));
        QVERIFY(refusal->isHidden());
        const QString message =
            QStringLiteral("“배경.mp4” 파일은 재생할 수 있는 영상이나 소리 파일이 아니어서 송출하지 않았습니다.");
        rig.outputs->onMediaRefused(message);
        QVERIFY(!refusal->isHidden());
        QCOMPARE(refusal->text(), message);

        rig.live->showMedia(mediaItem(QStringLiteral("특송.mp4")), MediaCue::EndBehavior::holdLastFrame);
        QVERIFY(refusal->isHidden());
    }
};

QTEST_MAIN(tst_MediaTransportBar)

#include "tst_MediaTransportBar.moc"
