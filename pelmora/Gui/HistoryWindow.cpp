#include "HistoryWindow.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <chrono>

#include "PelmoraApp.h"

namespace {

// Ranges an 802.11 link's figures fall in; the throughput axis grows with the traffic.
constexpr double kWeakestSignalDbm = -100.0;
constexpr double kStrongestSignalDbm = -20.0;
constexpr double kLowestSnrDb = 0.0;
constexpr double kHighestSnrDb = 60.0;
constexpr double kSmallestThroughputTop = 10.0;
constexpr double kThroughputHeadroom = 1.2;
constexpr int kTimeTicks = 11;
constexpr int kChartMinimumHeight = 220;
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 560;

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

}  // namespace

CHistoryWindow::CHistoryWindow(CPelmoraApp& app, QWidget* parent) : QDialog(parent), m_app(app) {
    setWindowTitle(QString::fromUtf8(kTitle));
    auto* layout = new QVBoxLayout(this);
    m_signalView = MakeSignalChart();
    m_throughputView = MakeThroughputChart();
    layout->addWidget(m_signalView);
    layout->addWidget(m_throughputView);
    resize(kWindowWidth, kWindowHeight);
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setInterval(kRedrawMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &CHistoryWindow::Redraw);
}

QLineSeries* CHistoryWindow::AddSeries(Series series, const char* name) {
    auto* line = new QLineSeries;
    line->setName(QString::fromUtf8(name));
    m_series[series] = line;
    return line;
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
        chart->addSeries(AddSeries(line.series, line.name));
    }
    QValueAxis* time = MakeTimeAxis();
    chart->addAxis(time, Qt::AlignBottom);
    Qt::Alignment side = Qt::AlignLeft;
    for (const ChartLine& line : lines) {
        if (!chart->axes().contains(line.axis)) {
            chart->addAxis(line.axis, side);
            side = Qt::AlignRight;
        }
    }
    for (const ChartLine& line : lines) {
        m_series[line.series]->attachAxis(time);
        m_series[line.series]->attachAxis(line.axis);
    }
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

void CHistoryWindow::Redraw() {
    HistoryClock::time_point now = m_app.HistoryNow();
    QList<QPointF> points[kSeriesCount];
    double highestRate = 0.0;
    for (const LinkHistorySample& sample : m_app.LinkHistory().Samples(now)) {
        double at = minutesBefore(sample.when, now);
        // No point while the link is down: the line joins the readings on either side.
        if (sample.signalDbm) {
            points[kSignalSeries].append(QPointF(at, *sample.signalDbm));
        }
        if (sample.snrDb) {
            points[kSnrSeries].append(QPointF(at, *sample.snrDb));
        }
        points[kReceiveSeries].append(QPointF(at, sample.receiveKBps));
        points[kTransmitSeries].append(QPointF(at, sample.transmitKBps));
        highestRate = std::max({highestRate, static_cast<double>(sample.receiveKBps),
                                static_cast<double>(sample.transmitKBps)});
    }
    for (int series = kSignalSeries; series < kSeriesCount; ++series) {
        m_series[series]->replace(points[series]);
    }
    m_throughputAxis->setRange(0.0,
                               std::max(kSmallestThroughputTop, highestRate * kThroughputHeadroom));
    // Round steps, so the grid lines fall on numbers one reads at a glance.
    m_throughputAxis->applyNiceNumbers();
}

QList<QPointF> CHistoryWindow::Points(Series series) const {
    return m_series[series]->points();
}

void CHistoryWindow::showEvent(QShowEvent* event) {
    Redraw();
    m_redrawTimer->start();
    QDialog::showEvent(event);
}

void CHistoryWindow::hideEvent(QHideEvent* event) {
    m_redrawTimer->stop();
    QDialog::hideEvent(event);
}
