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
        case 40006:
            return new BusTransferView(parent);
        case 40028:
            return new TableView(ControlTableModel::kSimple, parent);
        case 40004:
            return new TableView(ControlTableModel::kWithMemory, parent);
        case 40027:
            return new RwmView(parent);
        case 40007:
            return new ManualView(parent);
        case 40065:
            return new HardwiredView(parent);
        case 40049:
            if (MicroView* open = MicroView::instance()) return open;
            return new MicroView(parent);
        default:
            return nullptr;
    }
}

}  // namespace logic
