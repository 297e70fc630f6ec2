// A table object set up with the boxes, switches and charts the main form gives it, for the
// benchmarks that drive the table outside the window.
#pragma once

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/chart/Chart.h"
#include "table/Table_IAT_ECT_CORR.h"

struct TableRig {
    explicit TableRig(std::function<void(const QString&)> onToast = [](const QString&) {}) {
        for (int i = 0; i < 7; ++i) {
            boxes.push_back(new QSpinBox(&host));
            boxes.back()->setRange(-1000, 1000);
        }
        tps->setRange(-12.8, 12.7);
        table.Setup(&tableChart, true, true, &isw, &wot, "Tab1", 0xFFFF0000, "Tab2", 0xFF0000FF,
                    boxes[0], tps, boxes[1], boxes[2], boxes[3], boxes[4], boxes[5], boxes[6],
                    [](const QString&) {}, std::move(onToast));
        table.SetupDashChart(&dashChart);
    }

    QWidget host;
    plat::Chart tableChart, dashChart;
    std::vector<QSpinBox*> boxes;
    QDoubleSpinBox* tps = new QDoubleSpinBox(&host);
    QCheckBox isw{&host}, wot{&host};
    Table table;
};
