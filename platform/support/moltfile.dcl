// The short alert: one line of text and an OK button.
molt_alert : dialog {
    label = "Tarnex";
    : text {
        key = "msg";
        width = 52;
    }
    : button {
        key = "ok";
        label = "OK";
        is_default = true;
        is_cancel = true;
        fixed_width = true;
        alignment = centered;
    }
}
