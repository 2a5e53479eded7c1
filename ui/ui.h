// The window layer's public face: include this to build a program's windows and data module.
#pragma once

#include "ui/application.h"
#include "ui/application_title.h"
#include "ui/bound_control_factory.h"
#include "ui/classic_style.h"
#include "ui/data_edit.h"
#include "ui/data_label.h"
#include "ui/data_memo.h"
#include "ui/data_module.h"
#include "ui/data_source.h"
#include "ui/data_text_block.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/message_boxes.h"
#include "ui/message_presenter.h"
#include "ui/window_frame.h"
