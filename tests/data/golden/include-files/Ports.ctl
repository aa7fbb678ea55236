; included by names.ctl
LABEL   1000 PORTA
