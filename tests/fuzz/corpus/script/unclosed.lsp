(setq x
