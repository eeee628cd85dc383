object MemoForm: TReportForm
  object Notes: TADOTable
    ConnectionString = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%FOLDER%;'
    TableName = 'notes'
    object NotesBody: TMemoField
      FieldName = 'body'
    end
    object NotesTitle: TStringField
      FieldName = 'title'
    end
  end
  object NotesSource: TDataSource
    DataSet = Notes
  end
  object Report: TVynReport
    Prompt = False
    SuppressStatus = True
    PixelsPerInch = 96
    object Page: TVynGrouppage
      DataSource = NotesSource
      Head = ReportHeader
      PageHead = PageHeader
      Detail = Detail
      PageFoot = PageFooter
      Foot = ReportFooter
      PageSetup.Size = zqCustom
      PageSetup.Height = 5
      PageSetup.Width = 5
      PageSetup.Destination = destFile
      object DetailLevel: TVynLevel
      end
      object Body: TVynDBVar
        DataSource = NotesSource
        DataField = 'body'
        UpdateLevel = DetailLevel
      end
      object ReportHeader: TVynBand
        Height = 0
        Visible = False
      end
      object PageHeader: TVynBand
        Height = 20
        BorderType = btUnderLine
      end
      object Detail: TVynBand
        Height = 40
        Updatelevel = DetailLevel
        Stretch = True
        OnBeforePrint = CountBefore
        OnAfterPrint = CountAfter
        object BodyLabel: TVynvarlabel
          Left = 0
          Top = 4
          Width = 380
          Height = 30
          Variable = Body
          WrapText = True
          Stretch = True
          JustifyMemo = True
          ParentFont = False
          Font.Charset = 136
          Font.Height = -13
          Font.Name = #183#115#178#211#169#250#197#233
        end
        object Rule: TVynVerticalDivider
          Left = 386
        end
      end
      object PageFooter: TVynBand
        Height = 20
      end
      object ReportFooter: TVynBand
        Height = 20
      end
    end
  end
end
