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

QChartView* CHistoryWindow::MakeSignalChart() {
    auto* chart = new QChart;
    chart->setTitle(tr("Signal and SNR"));
    QLineSeries* signal = AddSeries(kSignalSeries, "Signal (dBm)");
    QLineSeries* snr = AddSeries(kSnrSeries, "SNR (dB)");
    chart->addSeries(signal);
    chart->addSeries(snr);
    QValueAxis* time = MakeTimeAxis();
    QValueAxis* dbm = valueAxis(tr("dBm"), kWeakestSignalDbm, kStrongestSignalDbm);
    QValueAxis* db = valueAxis(tr("dB"), kLowestSnrDb, kHighestSnrDb);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(dbm, Qt::AlignLeft);
    chart->addAxis(db, Qt::AlignRight);
    signal->attachAxis(time);
    signal->attachAxis(dbm);
    snr->attachAxis(time);
    snr->attachAxis(db);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinimumHeight);
    return view;
}

QChartView* CHistoryWindow::MakeThroughputChart() {
    auto* chart = new QChart;
    chart->setTitle(tr("Throughput"));
    QLineSeries* receive = AddSeries(kReceiveSeries, "Receiving (kB/s)");
    QLineSeries* transmit = AddSeries(kTransmitSeries, "Sending (kB/s)");
    chart->addSeries(receive);
    chart->addSeries(transmit);
    QValueAxis* time = MakeTimeAxis();
    m_throughputAxis = valueAxis(tr("kB/s"), 0.0, kSmallestThroughputTop);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(m_throughputAxis, Qt::AlignLeft);
    for (QLineSeries* line : {receive, transmit}) {
        line->attachAxis(time);
        line->attachAxis(m_throughputAxis);
    }
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinimumHeight);
    return view;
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
