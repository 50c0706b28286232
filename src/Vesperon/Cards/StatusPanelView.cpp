#include "StatusPanelView.h"

#include "CardStyle.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Cards/StatusFigures.h>
#include <Vesperon/Widgets/Hairline.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vesperon {
namespace {

QColor healthColour(OutputHealth health, const QColor& fine)
{
    switch (health) {
    case OutputHealth::fine:
        return fine;
    case OutputHealth::watch:
        return CardStyle::orange();
    case OutputHealth::trouble:
        return CardStyle::red();
    }
    return fine;
}

// A figure: the value large, its unit beside it, its caption below.
QWidget* figure(QLabel** value, const QString& unit, const QString& caption, const QString& name, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* top = new QHBoxLayout;
    top->setSpacing(3);
    *value = new QLabel(holder);
    (*value)->setObjectName(name);
    QFont big = (*value)->font();
    big.setPointSizeF(20);
    big.setWeight(QFont::Medium);
    (*value)->setFont(big);
    top->addWidget(*value, 0, Qt::AlignBaseline);
    top->addWidget(CardStyle::label(unit, CardStyle::Font::caption2, CardStyle::secondaryText(), holder), 0,
                   Qt::AlignBaseline);
    column->addLayout(top);
    column->addWidget(CardStyle::label(caption, CardStyle::Font::caption2, CardStyle::tertiaryText(), holder));
    return holder;
}

} // namespace

StatusBadge::StatusBadge(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBadge"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_symbol = new QLabel(this);
    m_text = new QLabel(this);
    CardStyle::setFont(m_text, CardStyle::Font::caption2, true);
    row->addWidget(m_symbol);
    row->addWidget(m_text);
    m_health = OutputHealth::trouble;
    setHealth(OutputHealth::fine);
}

void StatusBadge::setHealth(OutputHealth health)
{
    if (health == m_health)
        return;
    m_health = health;
    const QColor colour = healthColour(health, CardStyle::green());
    m_text->setText(OutputHealths::label(health));
    CardStyle::setColour(m_text, colour);
    m_symbol->setPixmap(ProgramIcons::icon(OutputHealths::symbol(health)).pixmap(11, 11));
}

QString StatusBadge::text() const
{
    return m_text->text();
}

class StatusPanelView::MemoryBar : public QWidget {
public:
    explicit MemoryBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(5);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setLoad(const SystemLoad& load)
    {
        if (load.memoryBytes == m_load.memoryBytes && load.physicalBytes == m_load.physicalBytes)
            return;
        m_load = load;
        update();
    }
    double levelWidth() const { return StatusFigures::memoryBarWidth(m_load, width()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = CardStyle::secondaryText();
        track.setAlphaF(0.2f);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
        painter.setBrush(CardStyle::secondaryText());
        painter.drawRoundedRect(QRectF(0, 0, levelWidth(), height()), 2.5, 2.5);
    }

private:
    SystemLoad m_load;
};

StatusPanelView::StatusPanelView(LiveController& live, QWidget* parent) : QWidget(parent), m_live(live)
{
    setObjectName(QStringLiteral("statusPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(10);

    auto* figures = new QHBoxLayout;
    figures->setSpacing(18);
    figures->addWidget(
        figure(&m_frames, QStringLiteral("fps"), QStringLiteral("프레임"), QStringLiteral("frames"), this));
    figures->addWidget(figure(&m_cpu, QStringLiteral("%"), QStringLiteral("CPU"), QStringLiteral("cpu"), this));
    figures->addStretch(1);
    column->addLayout(figures);

    m_note = CardStyle::label(QString(), CardStyle::Font::caption2, CardStyle::tertiaryText(), this);
    m_note->setObjectName(QStringLiteral("frameRateNote"));
    column->addWidget(m_note);
    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));

    auto* memoryRow = new QHBoxLayout;
    memoryRow->setSpacing(6);
    QLabel* memoryLabel =
        CardStyle::label(QStringLiteral("메모리"), CardStyle::Font::caption, CardStyle::secondaryText(), this);
    memoryLabel->setFixedWidth(44);
    memoryRow->addWidget(memoryLabel);
    m_memory = CardStyle::label(QString(), CardStyle::Font::caption, CardStyle::primaryText(), this);
    m_memory->setObjectName(QStringLiteral("memory"));
    memoryRow->addWidget(m_memory);
    m_bar = new MemoryBar(this);
    m_bar->setObjectName(QStringLiteral("memoryBar"));
    memoryRow->addWidget(m_bar, 1);
    column->addLayout(memoryRow);

    auto* heatRow = new QHBoxLayout;
    heatRow->setSpacing(6);
    QLabel* heatLabel =
        CardStyle::label(QStringLiteral("열"), CardStyle::Font::caption, CardStyle::secondaryText(), this);
    heatLabel->setFixedWidth(44);
    heatRow->addWidget(heatLabel);
    m_thermal = CardStyle::label(QString(), CardStyle::Font::caption, CardStyle::primaryText(), this);
    m_thermal->setObjectName(QStringLiteral("thermal"));
    heatRow->addWidget(m_thermal);
    heatRow->addStretch(1);
    column->addLayout(heatRow);

    connect(&m_live, &LiveController::metersChanged, this, &StatusPanelView::refresh);
    connect(&m_live, &LiveController::rolesChanged, this, &StatusPanelView::refresh);
    refresh();
}

void StatusPanelView::refresh()
{
    const std::optional<PlaybackReading>& reading = m_live.playbackReading();
    const SystemLoad& load = m_live.systemLoad();
    m_frames->setText(StatusFigures::framesText(reading));
    CardStyle::setColour(m_frames, healthColour(StatusFigures::framesLevel(reading), CardStyle::primaryText()));
    m_cpu->setText(StatusFigures::cpuText(load.cpuFraction));
    CardStyle::setColour(m_cpu, healthColour(OutputHealths::cpu(load.cpuFraction), CardStyle::primaryText()));
    const std::optional<QString> note = StatusFigures::frameRateNote(reading, m_live.hasLiveOutput());
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
    m_memory->setText(StatusFigures::memoryText(load.memoryBytes));
    m_bar->setLoad(load);
    const OutputHealth heat = OutputHealths::thermal(load.thermal);
    m_thermal->setText(ThermalStates::label(load.thermal));
    CardStyle::setColour(m_thermal, healthColour(heat, CardStyle::primaryText()));
    CardStyle::setFont(m_thermal, CardStyle::Font::caption, heat != OutputHealth::fine);
}

} // namespace vesperon

#include "moc_StatusPanelView.cpp"
