; monitor11 with its report: the page monitor11.html beside the source, for
; reading in a browser. Run in this folder, as monitor11.ctl:
;     korvaten monitor11-report.ctl
INCLUDE monitor11.ctl
REPORT  monitor11.html
