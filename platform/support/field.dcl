// Multi-point symbols: choose a definition, its layer and size.
mult_symbol : dialog {
    label = "Multi-Point Symbols";
    : row {
        : text { key = "filenm"; width = 50; }
        : button { key = "set_file"; label = "&File..."; fixed_width = true; }
    }
    : row {
        : list_box { key = "lister"; width = 50; height = 12; fixed_width_font = true; }
        : image { key = "img_Symbol"; width = 16; height = 8; color = 0; }
    }
    : row {
        : edit_box { key = "symLayer"; label = "&Layer:"; edit_width = 20; edit_limit = 122; }
        : edit_box { key = "symHeight"; label = "&Size:"; edit_width = 10; }
    }
    : row {
        : button { key = "ok"; label = "OK"; is_default = true; }
        : button { key = "cancel"; label = "Cancel"; is_cancel = true; }
        : button { key = "help"; label = "&Help"; }
    }
}
