/*
 * Draws the application's link history as two charts and redraws them from a timer that runs only
 * while the window is shown. Redraw turns the samples into pieces of line, one list per series,
 * and ShowPieces puts each piece into a chart line of its own, so that a gap stays empty. m_lines
 * ties a series to its chart, axes and lines; the constructor fills it before any redraw can use
 * it. Separately, a change of either plot area calls AlignPlotAreas, which evens out the margins
 * of both charts.
 */
#include "HistoryWindow.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>

#include "PelmoraApp.h"

namespace {

// Ranges an 802.11 link's figures fall in; the throughput axis grows with the traffic.
constexpr double kWeakestSignalDbm = -100.0;
constexpr double kStrongestSignalDbm = -20.0;
constexpr double kLowestSnrDb = 0.0;
constexpr double kHighestSnrDb = 60.0;
constexpr double kSmallestThroughputTop = 10.0;
// A peak of 50 kB/s asks for an axis top of 60, so the line stays clear of the upper edge.
constexpr double kThroughputHeadroom = 1.2;
// Eleven ticks bound ten equal intervals, which makes one per minute over ten minutes.
constexpr int kTimeTicks = 11;
constexpr int kChartMinimumHeight = 220;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 560;

// Past times come out negative: a sample taken 90 seconds ago is at -1.5, which suits an axis that
// ends at 0 for now.
double minutesBefore(HistoryClock::time_point when, HistoryClock::time_point now) {
    return std::chrono::duration<double, std::ratio<60>>(when - now).count();
}

QValueAxis* valueAxis(const QString& title, double low, double high) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

// The pieces of one line: readings join until a gap in the link.
class PieceList {
public:
    void Add(const QPointF& point) {
        if (m_broken || m_pieces.isEmpty()) {
            m_pieces.append(QList<QPointF>());
            m_broken = false;
        }
        m_pieces.last().append(point);
    }
    // Only notes the gap; the next Add opens the new piece. Several breaks in a row, or one before
    // the first or after the last reading, therefore leave no empty piece behind.
    void Break() { m_broken = true; }
    const QList<QList<QPointF>>& Pieces() const { return m_pieces; }

private:
    QList<QList<QPointF>> m_pieces;
    bool m_broken = false;
};

}  // namespace

CHistoryWindow::CHistoryWindow(CPelmoraApp& app, QWidget* parent) : QDialog(parent), m_app(app) {
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    m_signalView = MakeSignalChart();
    m_throughputView = MakeThroughputChart();
    // AlignPlotAreas works out every margin from these starting values, so repeated corrections do
    // not add up.
    m_baseMargins = m_signalView->chart()->margins();
    layout->addWidget(m_signalView);
    layout->addWidget(m_throughputView);
    resize(kWindowWidth, kWindowHeight);
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setInterval(kRedrawMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &CHistoryWindow::Redraw);
}

QValueAxis* CHistoryWindow::MakeTimeAxis() {
    auto minutes = static_cast<double>(CLinkHistory::kSpan.count());
    QValueAxis* axis = valueAxis(tr("Minutes"), -minutes, 0.0);
    axis->setTickCount(kTimeTicks);
    return axis;
}

QChartView* CHistoryWindow::MakeChart(const QString& title,
                                      std::initializer_list<ChartLine> lines) {
    auto* chart = new QChart;
    chart->setTitle(title);
    for (const ChartLine& line : lines) {
        auto* first = new QLineSeries;
        first->setName(QString::fromUtf8(line.name));
        chart->addSeries(first);
        // Each series has at least this one line from here on; PieceLine relies on it for the pen
        // of later lines.
        m_lines[line.series].pieces = {first};
    }
    QValueAxis* time = MakeTimeAxis();
    chart->addAxis(time, Qt::AlignBottom);
    Qt::Alignment side = Qt::AlignLeft;
    for (const ChartLine& line : lines) {
        // The two throughput lines share one axis, which may be added to the chart only once; the
        // signal chart's two axes end up left and right.
        if (!chart->axes().contains(line.axis)) {
            chart->addAxis(line.axis, side);
            side = Qt::AlignRight;
        }
    }
    // A separate pass, because a series can attach only to an axis its chart already has.
    for (const ChartLine& line : lines) {
        SeriesLines& drawn = m_lines[line.series];
        drawn.chart = chart;
        drawn.time = time;
        drawn.values = line.axis;
        drawn.pieces.first()->attachAxis(time);
        drawn.pieces.first()->attachAxis(line.axis);
    }
    // Each chart lays out its own axes; the plot areas are aligned after every layout.
    connect(chart, &QChart::plotAreaChanged, this, &CHistoryWindow::AlignPlotAreas);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinimumHeight);
    return view;
}

QChartView* CHistoryWindow::MakeSignalChart() {
    QValueAxis* dbm = valueAxis(tr("dBm"), kWeakestSignalDbm, kStrongestSignalDbm);
    QValueAxis* db = valueAxis(tr("dB"), kLowestSnrDb, kHighestSnrDb);
    return MakeChart(tr("Signal and SNR"),
                     {{kSignalSeries, "Signal (dBm)", dbm}, {kSnrSeries, "SNR (dB)", db}});
}

QChartView* CHistoryWindow::MakeThroughputChart() {
    m_throughputAxis = valueAxis(tr("kB/s"), 0.0, kSmallestThroughputTop);
    return MakeChart(tr("Throughput"), {{kReceiveSeries, "Receiving (kB/s)", m_throughputAxis},
                                        {kTransmitSeries, "Sending (kB/s)", m_throughputAxis}});
}

// Makes as many lines as are missing up to `index`: with one line present, index 2 adds two. Lines
// are kept for later redraws, so their number grows to the largest number of pieces shown so far.
QLineSeries* CHistoryWindow::PieceLine(Series series, int index) {
    SeriesLines& drawn = m_lines[series];
    while (drawn.pieces.size() <= index) {
        // Drawn as the series' first line, and named in the legend only by it.
        auto* line = new QLineSeries;
        // The line joins the chart first: attaching the axes and finding its legend marker both
        // depend on that, and the chart's theme gives it a colour that the next step replaces.
        drawn.chart->addSeries(line);
        line->setPen(drawn.pieces.first()->pen());
        line->attachAxis(drawn.time);
        line->attachAxis(drawn.values);
        for (QLegendMarker* marker : drawn.chart->legend()->markers(line)) {
            marker->setVisible(false);
        }
        drawn.pieces.append(line);
    }
    return drawn.pieces[index];
}

void CHistoryWindow::ShowPieces(Series series, const QList<QList<QPointF>>& pieces) {
    // Lines left over from earlier gaps are emptied, not removed: the next gap takes them again.
    qsizetype lines = std::max(pieces.size(), m_lines[series].pieces.size());
    for (qsizetype index = 0; index < lines; ++index) {
        QList<QPointF> points = index < pieces.size() ? pieces[index] : QList<QPointF>();
        QLineSeries* line = PieceLine(series, static_cast<int>(index));
        line->replace(points);
        // A reading between two gaps is shown as its point: a line needs two.
        line->setPointsVisible(points.size() == 1);
    }
}

void CHistoryWindow::Redraw() {
    HistoryClock::time_point now = m_app.HistoryNow();
    PieceList pieces[kSeriesCount];
    double highestRate = 0.0;
    for (const LinkHistorySample& sample : m_app.LinkHistory().Samples(now)) {
        // A sample without a link breaks all the lines at once. A single reading missing from a
        // linked sample is merely skipped, and that line joins its neighbours across it.
        if (!sample.linked) {
            for (PieceList& line : pieces) {
                line.Break();
            }
            continue;
        }
        double at = minutesBefore(sample.when, now);
        // The order must follow the Series enumeration, since the loop below uses the series
        // number as the index.
        const std::optional<int>* values[kSeriesCount] = {
            &sample.signalDbm, &sample.snrDb, &sample.receiveKBps, &sample.transmitKBps};
        for (int series = kSignalSeries; series < kSeriesCount; ++series) {
            if (*values[series]) {
                pieces[series].Add(QPointF(at, **values[series]));
            }
        }
        highestRate = std::max({highestRate, static_cast<double>(sample.receiveKBps.value_or(0)),
                                static_cast<double>(sample.transmitKBps.value_or(0))});
    }
    for (int series = kSignalSeries; series < kSeriesCount; ++series) {
        ShowPieces(static_cast<Series>(series), pieces[series].Pieces());
    }
    // Recomputed from the samples at hand, so the axis shrinks again once a peak has left the
    // history. With a peak of 5 kB/s, 5 * 1.2 = 6 is below the smallest top and 10 is used.
    m_throughputAxis->setRange(0.0,
                               std::max(kSmallestThroughputTop, highestRate * kThroughputHeadroom));
    // Round steps, so the grid lines fall on numbers one reads at a glance.
    m_throughputAxis->applyNiceNumbers();
}

// Measures what the axes take beside each plot area and gives the chart with the narrower axes the
// difference as extra margin. With left axes of 40 and 55 pixels, the first chart gets 15 more on
// the left and the second none. The current margins are subtracted first, so an earlier correction
// does not distort the measurement.
void CHistoryWindow::AlignPlotAreas() {
    QChart* charts[] = {m_signalView->chart(), m_throughputView->chart()};
    // What each chart's axes take on either side of its plot area, whatever its margins.
    qreal leftAxes[std::size(charts)];
    qreal rightAxes[std::size(charts)];
    qreal widestLeft = 0.0;
    qreal widestRight = 0.0;
    for (size_t i = 0; i < std::size(charts); ++i) {
        QRectF area = charts[i]->plotArea();
        if (area.isEmpty()) {
            return;  // not laid out yet
        }
        QMargins margins = charts[i]->margins();
        leftAxes[i] = area.left() - margins.left();
        rightAxes[i] = charts[i]->size().width() - area.right() - margins.right();
        widestLeft = std::max(widestLeft, leftAxes[i]);
        widestRight = std::max(widestRight, rightAxes[i]);
    }
    for (size_t i = 0; i < std::size(charts); ++i) {
        QMargins wanted(
            m_baseMargins.left() + qRound(widestLeft - leftAxes[i]), m_baseMargins.top(),
            m_baseMargins.right() + qRound(widestRight - rightAxes[i]), m_baseMargins.bottom());
        // Only a change lays the chart out again, so this settles after one round.
        if (charts[i]->margins() != wanted) {
            charts[i]->setMargins(wanted);
        }
    }
}

// Joins the pieces into one list, in which the places of the gaps can no longer be told.
QList<QPointF> CHistoryWindow::Points(Series series) const {
    QList<QPointF> points;
    for (const QList<QPointF>& piece : Pieces(series)) {
        points.append(piece);
    }
    return points;
}

// Skips the lines ShowPieces has emptied, so the result holds only pieces now drawn.
QList<QList<QPointF>> CHistoryWindow::Pieces(Series series) const {
    QList<QList<QPointF>> pieces;
    for (const QLineSeries* line : m_lines[series].pieces) {
        if (!line->points().isEmpty()) {
            pieces.append(line->points());
        }
    }
    return pieces;
}

// Redraws before the timer starts; otherwise the window would show its old state until the first
// interval had passed.
void CHistoryWindow::showEvent(QShowEvent* event) {
    Redraw();
    m_redrawTimer->start();
    QDialog::showEvent(event);
}

void CHistoryWindow::hideEvent(QHideEvent* event) {
    m_redrawTimer->stop();
    QDialog::hideEvent(event);
}
