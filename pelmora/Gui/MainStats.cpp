#include "MainStats.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QValueAxis>

#include "HistoryWindow.h"
#include "PelmoraApp.h"
#include "platform/DebugOutput.h"

CMainStats::CMainStats(CPelmoraApp& app, QWidget* parent)
    : PropertyPage(parent), m_app(app), m_controls(this), m_vars(app, m_controls) {
    m_ui.setupUi(this);
    connect(m_ui.resetButton, &QPushButton::clicked, this, &CMainStats::OnReset);
    connect(m_ui.advancedButton, &QPushButton::clicked, this, &CMainStats::OnAdvanced);
}

CMainStats::~CMainStats() {
    // The poller must never be left holding a page that is gone; the section is only held for
    // the length of one sample.
    while (!SetStatsPage(false, false)) {
        QThread::yieldCurrentThread();
    }
}

void CMainStats::OnInitDialog() {
    SetUpChart(kReceiveChart);
    SetUpChart(kTransmitChart);
    m_pointsAdded = 0;
    m_position = 0;
    UpdateCharts();
    m_initialised = true;
}

void CMainStats::SetUpChart(Chart chart) {
    auto* series = new QLineSeries;
    auto* view = ChartView(chart);
    QChart* shown = view->chart();
    shown->legend()->hide();
    shown->addSeries(series);
    auto* xAxis = new QValueAxis;
    xAxis->setRange(0, kChartPoints - 1);
    xAxis->setLabelsVisible(false);
    auto* yAxis = new QValueAxis;
    yAxis->setRange(0, kChartMaximum);
    shown->addAxis(xAxis, Qt::AlignBottom);
    shown->addAxis(yAxis, Qt::AlignLeft);
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
    m_series[chart] = series;
    m_values[chart].clear();
}

QChartView* CMainStats::ChartView(Chart chart) const {
    return chart == kReceiveChart ? m_ui.receivedChart : m_ui.sentChart;
}

QVector<double> CMainStats::ChartValues(Chart chart) const {
    return m_values[chart];
}

void CMainStats::AddPoint(int slot, int receiveUtilisation, int transmitUtilisation) {
    // The twentieth point fills the chart; the next one starts it afresh.
    bool clearFirst = m_pointsAdded == kChartPoints;
    const int values[kChartCount] = {receiveUtilisation, transmitUtilisation};
    for (int chart = kReceiveChart; chart < kChartCount; ++chart) {
        platform::debugPrintf(chart == kReceiveChart ? "\nMainSts Rx %d" : "\nMainSts Tx %d",
                              values[chart]);
    }
    ++m_pointsAdded;
    m_position = slot;
    // Queued even on this thread, so that points keep the order in which they were sampled.
    QMetaObject::invokeMethod(
        this,
        [this, clearFirst, receiveUtilisation, transmitUtilisation] {
            AppendToChart(kReceiveChart, clearFirst, receiveUtilisation);
            AppendToChart(kTransmitChart, clearFirst, transmitUtilisation);
        },
        Qt::QueuedConnection);
}

void CMainStats::AppendToChart(Chart chart, bool clearFirst, double value) {
    QVector<double>& values = m_values[chart];
    if (clearFirst) {
        values.clear();
    }
    values.append(value);
    // The chart scrolls: it keeps the latest twenty points.
    while (values.size() > kChartPoints) {
        values.removeFirst();
    }
    if (m_series[chart] == nullptr) {
        return;
    }
    QList<QPointF> points;
    for (qsizetype i = 0; i < values.size(); ++i) {
        points.append(QPointF(static_cast<double>(i), values[i]));
    }
    m_series[chart]->replace(points);
}

void CMainStats::UpdateCharts() {
    if (!m_initialised) {
        return;
    }
    // The link as the last refresh found it: asking the adapter here would wait for it. The
    // refresh below tells, and the next activation replays.
    // Detached first so that the poller does not append while the ring is replayed; when the
    // poller holds the section the replay waits for the next activation.
    if (m_vars.LinkUp() && SetStatsPage(false, false)) {
        int start = m_position;
        m_vars.ReplayRing(*this, start);
        m_position = start;
        SetStatsPage(true, false);
    }
    Refresh();
}

bool CMainStats::SetStatsPage(bool attach, bool clear) {
    platform::debugOutput("\nEnter Setpointer");
    return m_app.SetStatsPage(attach ? this : nullptr, clear);
}

void CMainStats::OnSetActive() {
    UpdateCharts();
    SetStatsPage(true, false);
}

void CMainStats::OnKillActive() {
    SetStatsPage(false, false);
}

void CMainStats::Refresh() {
    m_vars.Refresh();
}

void CMainStats::OnReset() {
    m_vars.ResetCounters();
}

void CMainStats::OnAdvanced() {
    if (m_history == nullptr) {
        // A dialog of its own, deleted with the page, open while other pages show.
        m_history = new CHistoryWindow(m_app, this);
    }
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}
