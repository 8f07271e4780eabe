#include "logic/datapath/ui/views.h"

#include "logic/datapath/ui/hardwired_view.h"
#include "logic/datapath/ui/manual_view.h"
#include "logic/datapath/ui/micro_view.h"
#include "logic/datapath/ui/simple_views.h"
#include "logic/datapath/ui/table_view.h"

namespace logic {

QWidget* make_datapath_view(int command_id, QWidget* parent) {
    using namespace datapath;
    switch (command_id) {
        case kCmdBusTransfer:
            return new BusTransferView(parent);
        case kCmdSimpleDatapath:
            return new TableView(ControlTableModel::kSimple, parent);
        case kCmdDatapathRwm:
            return new TableView(ControlTableModel::kWithMemory, parent);
        case kCmdRwm:
            return new RwmView(parent);
        case kCmdManualDatapath:
            return new ManualView(parent);
        case kCmdHardwired:
            return new HardwiredView(parent);
        case kCmdMicroprogrammed:
            if (MicroView* open = MicroView::instance()) return open;
            return new MicroView(parent);
        default:
            return nullptr;
    }
}

}  // namespace logic
