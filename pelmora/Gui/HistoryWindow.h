#pragma once
// The link's last ten minutes: signal and signal-to-noise ratio on one chart, receive and
// transmit throughput on another. A modeless window that the Statistics page's "Advanced"
// button opens; while shown it redraws from the application's link history every second. It
// reads only that history, never the adapter, so opening it cannot wait on a stalled adapter.
#include <QDialog>
#include <QList>
#include <QPointF>

#include "LinkHistory.h"

class CPelmoraApp;
class QChartView;
class QLineSeries;
class QTimer;
class QValueAxis;

class CHistoryWindow : public QDialog {
    Q_OBJECT

public:
    enum Series { kSignalSeries = 0, kSnrSeries, kReceiveSeries, kTransmitSeries, kSeriesCount };
    static constexpr const char* kTitle = "Link History";
    static constexpr int kRedrawMs = 1000;

    explicit CHistoryWindow(CPelmoraApp& app, QWidget* parent = nullptr);

    // Draws the history as it is now.
    void Redraw();
    // The points a series shows: minutes before now, value.
    QList<QPointF> Points(Series series) const;
    QChartView* SignalChart() const { return m_signalView; }
    QChartView* ThroughputChart() const { return m_throughputView; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QChartView* MakeSignalChart();
    QChartView* MakeThroughputChart();
    QValueAxis* MakeTimeAxis();
    QLineSeries* AddSeries(Series series, const char* name);

    CPelmoraApp& m_app;
    QTimer* m_redrawTimer = nullptr;
    QChartView* m_signalView = nullptr;
    QChartView* m_throughputView = nullptr;
    QValueAxis* m_throughputAxis = nullptr;
    QLineSeries* m_series[kSeriesCount] = {};
};
